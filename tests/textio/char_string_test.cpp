// The one-byte string of a character code.

#include "textio/char_string.hpp"

#include <gtest/gtest.h>

#include <string>

#include "platform/run_error.hpp"

namespace bramwick {
namespace {

TEST(CharString, OneByteOfTheCode) {
    EXPECT_EQ(charString(27), std::string(1, '\x1b'));
    EXPECT_EQ(charString(0), std::string(1, '\0'));
    EXPECT_EQ(charString(255), std::string(1, '\xff'));
    EXPECT_THROW(charString(256), RunError);
    EXPECT_THROW(charString(-1), RunError);
}

}  // namespace
}  // namespace bramwick
