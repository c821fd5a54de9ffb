/*
 * Compares the date PosixClock gives with one worked out from the system clock and a known offset
 * from UTC. The zone is set through TZ, which belongs to the whole process, so a scoped object
 * puts it back after each pass.
 */
#include "platform/posix/posix_clock.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>

namespace bramwick {
namespace {

// Sets TZ for the test and puts the program's own back afterwards.
class TimeZone {
  public:
    explicit TimeZone(const char* zone) {
        // The value is copied at once, because the setenv below may invalidate the pointer getenv
        // gave.
        if (const char* previous = std::getenv("TZ")) {
            previous_ = previous;
        }
        setenv("TZ", zone, 1);
        tzset();
    }
    ~TimeZone() {
        if (previous_) {
            setenv("TZ", previous_->c_str(), 1);
        } else {
            // A variable that was not set is removed, since an empty TZ would be a setting of its
            // own.
            unsetenv("TZ");
        }
        tzset();
    }
    TimeZone(const TimeZone&) = delete;
    TimeZone& operator=(const TimeZone&) = delete;

  private:
    std::optional<std::string> previous_;
};

bool operator==(const LocalDate& date, const std::chrono::year_month_day& expected) {
    return date.year == static_cast<int>(expected.year()) &&
           date.month == static_cast<int>(static_cast<unsigned>(expected.month())) &&
           date.day == static_cast<int>(static_cast<unsigned>(expected.day()));
}

std::chrono::year_month_day dateAtOffset(std::chrono::hours offset) {
    return std::chrono::year_month_day(
        std::chrono::floor<std::chrono::days>(std::chrono::system_clock::now() + offset));
}

// Zones 26 hours apart never share a date, so the local zone is what decides it.
TEST(PosixClock, GivesTheDateOfTheLocalTimeZone) {
    for (const int hoursEastOfUtc : {14, -12, 0}) {
        // The sign in a POSIX TZ counts westwards: 14 hours east becomes "UTC-14", and -12 becomes
        // "UTC+12".
        const std::string zone = "UTC" + std::string(hoursEastOfUtc > 0 ? "-" : "+") +
                                 std::to_string(std::abs(hoursEastOfUtc));
        TimeZone inZone(zone.c_str());
        const std::chrono::hours offset(hoursEastOfUtc);
        // Midnight may pass while the clock is read, so the dates on both sides of the call are
        // accepted.
        const auto before = dateAtOffset(offset);
        const LocalDate today = PosixClock().today();
        const auto after = dateAtOffset(offset);
        EXPECT_TRUE(today == before || today == after)
            << zone << ": " << today.year << "-" << today.month << "-" << today.day;
    }
}

}  // namespace
}  // namespace bramwick
