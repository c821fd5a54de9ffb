// The strings: the one-byte string of a character code (the byte itself, a
// NUL and a high byte included), and two strings joined up to the limit of
// 32,767 bytes and never past it.

#include "textio/strings.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "support/raised_by.hpp"

namespace bramwick {
namespace {

TEST(CharString, OneByteOfTheCode) {
    EXPECT_EQ(charString(27), std::string(1, '\x1b'));
    EXPECT_EQ(charString(0), std::string(1, '\0'));
    EXPECT_EQ(charString(255), std::string(1, '\xff'));
}

TEST(JoinStrings, JoinsUpToTheStringLimitAndNoFurther) {
    const std::string folder(100, 'F');
    EXPECT_EQ(joinStrings("C:\\BBS\\", "TOPTEN.ANS"), "C:\\BBS\\TOPTEN.ANS");
    EXPECT_EQ(joinStrings(folder, std::string(32667, 'n')), folder + std::string(32667, 'n'));

    const std::optional<RunError> error =
        testing::raisedBy([&] { joinStrings(folder, std::string(32668, 'n')); });
    ASSERT_TRUE(error);
    EXPECT_EQ(error->number(), ErrorNumber::IllegalFunctionCall);
    EXPECT_EQ(error->operation(), Operation::JoinStrings);
    EXPECT_EQ(error->cause(), FailureCause::PastStringLimit);
}

}  // namespace
}  // namespace bramwick
