// The wait for a file that another program holds: pauses that double from
// 50 ms, none past 5 s from the first refusal, over every call for one file;
// and what a refusal left after the wait raises.

#include "platform/windows/held_file_wait.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

#include "platform/windows/windows_api.hpp"
#include "support/raised_by.hpp"
#include "support/windows_pausing_clock.hpp"

namespace bramwick {
namespace {

using std::chrono::milliseconds;
using Pauses = std::vector<milliseconds>;
using testing::PausingClock;

// The codes that the attempts give in turn, the last one for good.
class Attempts {
  public:
    explicit Attempts(std::vector<unsigned long> codes) : codes_(std::move(codes)) {}
    unsigned long operator()() {
        const unsigned long code = codes_.at(std::min(made_, codes_.size() - 1));
        ++made_;
        return code;
    }
    std::size_t made() const { return made_; }

  private:
    std::vector<unsigned long> codes_;
    std::size_t made_ = 0;
};

const Pauses wholeWait{milliseconds(50),  milliseconds(100),  milliseconds(200), milliseconds(400),
                       milliseconds(800), milliseconds(1600), milliseconds(1850)};

TEST(HeldFileWait, PausesLongerEachTimeUntilTheFileIsLetGoOrTheWaitIsOver) {
    struct Case {
        const char* name;
        std::vector<unsigned long> codes;
        Pauses pauses;
        unsigned long given;
    };
    const Case cases[] = {
        {"free at once", {ERROR_SUCCESS}, {}, ERROR_SUCCESS},
        {"refused for another reason", {ERROR_ACCESS_DENIED}, {}, ERROR_ACCESS_DENIED},
        {"let go after two refusals",
         {ERROR_SHARING_VIOLATION, ERROR_SHARING_VIOLATION, ERROR_SUCCESS},
         {milliseconds(50), milliseconds(100)},
         ERROR_SUCCESS},
        {"a locked part unlocked",
         {ERROR_LOCK_VIOLATION, ERROR_SUCCESS},
         {milliseconds(50)},
         ERROR_SUCCESS},
        {"held, then refused otherwise",
         {ERROR_SHARING_VIOLATION, ERROR_PATH_NOT_FOUND},
         {milliseconds(50)},
         ERROR_PATH_NOT_FOUND},
        {"held throughout", {ERROR_SHARING_VIOLATION}, wholeWait, ERROR_SHARING_VIOLATION},
        {"locked throughout", {ERROR_LOCK_VIOLATION}, wholeWait, ERROR_LOCK_VIOLATION},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PausingClock clock;
        HeldFileWait wait(clock);
        Attempts attempts(c.codes);

        EXPECT_EQ(wait.whileHeld(std::ref(attempts)), c.given);
        EXPECT_EQ(clock.pauses(), c.pauses);
        EXPECT_EQ(attempts.made(), c.pauses.size() + 1);
    }
}

// The bound is on the wait, from the first refusal: attempts that take time
// of their own shorten the pauses, and none begins after the end.
TEST(HeldFileWait, SlowAttemptsLeaveNoPauseBeyondTheEnd) {
    PausingClock clock;
    HeldFileWait wait(clock);
    const milliseconds start = clock.now();
    std::vector<milliseconds> begun;
    const unsigned long given = wait.whileHeld([&] {
        begun.push_back(clock.now() - start);
        clock.pass(milliseconds(2000));
        return static_cast<unsigned long>(ERROR_SHARING_VIOLATION);
    });

    EXPECT_EQ(given, static_cast<unsigned long>(ERROR_SHARING_VIOLATION));
    // The first refusal comes at 2000 ms, so the wait ends at 7000 ms.
    EXPECT_EQ(clock.pauses(), (Pauses{milliseconds(50), milliseconds(100), milliseconds(200)}));
    EXPECT_EQ(begun, (std::vector<milliseconds>{milliseconds(0), milliseconds(2050),
                                                milliseconds(4150), milliseconds(6350)}));
}

// The check of a bulletin and its commit wait as one: a hold met again at
// the commit gets what the check left of the wait.
TEST(HeldFileWait, OneFileWaitsNoLongerOverSeveralCalls) {
    PausingClock clock;
    HeldFileWait wait(clock);
    Attempts check({ERROR_SHARING_VIOLATION, ERROR_SHARING_VIOLATION, ERROR_SUCCESS});
    Attempts commit({ERROR_SHARING_VIOLATION});

    EXPECT_EQ(wait.whileHeld(std::ref(check)), static_cast<unsigned long>(ERROR_SUCCESS));
    EXPECT_EQ(wait.whileHeld(std::ref(commit)),
              static_cast<unsigned long>(ERROR_SHARING_VIOLATION));
    EXPECT_EQ(clock.pauses(), wholeWait);
}

TEST(HeldFileWait, ARefusalLeftAfterTheWaitSaysWhetherTheFileWasHeld) {
    struct Case {
        unsigned long error;
        ErrorNumber number;
        FailureCause cause;
    };
    const Case cases[] = {
        {ERROR_SHARING_VIOLATION, ErrorNumber::PermissionDenied, FailureCause::HeldOpen},
        {ERROR_LOCK_VIOLATION, ErrorNumber::PermissionDenied, FailureCause::HeldOpen},
        {ERROR_ACCESS_DENIED, ErrorNumber::PathFileAccessError, FailureCause::SystemError},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.error);
        const std::optional<RunError> raised =
            testing::raisedBy([&] { raiseAfterWait(c.error, Operation::ReplaceFile); });
        ASSERT_TRUE(raised);
        EXPECT_EQ(raised->number(), c.number);
        EXPECT_EQ(raised->cause(), c.cause);
        EXPECT_EQ(raised->operation(), Operation::ReplaceFile);
    }
}

}  // namespace
}  // namespace bramwick
