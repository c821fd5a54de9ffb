// The date text: MM-DD-YYYY of the clock's date, read afresh at each call.

#include "textio/date_text.hpp"

#include <gtest/gtest.h>

#include "support/scripted_clock.hpp"

namespace bramwick {
namespace {

TEST(DateText, MonthDayAndYearWithLeadingZeros) {
    testing::ScriptedClock clock(
        {{2000, 1, 1}, {2099, 12, 31}, {2100, 1, 1}, {1995, 12, 21}, {2001, 3, 5}});
    EXPECT_EQ(dateText(clock), "01-01-2000");
    EXPECT_EQ(dateText(clock), "12-31-2099");
    EXPECT_EQ(dateText(clock), "01-01-2100");
    EXPECT_EQ(dateText(clock), "12-21-1995");
    EXPECT_EQ(dateText(clock), "03-05-2001");
}

}  // namespace
}  // namespace bramwick
