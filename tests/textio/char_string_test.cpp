// The one-byte string of a character code: the byte itself, a NUL and a high
// byte included.

#include "textio/char_string.hpp"

#include <gtest/gtest.h>

#include <string>

namespace bramwick {
namespace {

TEST(CharString, OneByteOfTheCode) {
    EXPECT_EQ(charString(27), std::string(1, '\x1b'));
    EXPECT_EQ(charString(0), std::string(1, '\0'));
    EXPECT_EQ(charString(255), std::string(1, '\xff'));
}

}  // namespace
}  // namespace bramwick
