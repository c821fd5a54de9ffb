#pragma once
// The wait for another program to let go of a bulletin being replaced. A
// board's reader that shows a caller the bulletin holds it open without
// sharing its deletion, as most programs open a file, and that keeps it from
// being replaced for as long as the caller reads: seconds as a rule.

#include <chrono>
#include <functional>
#include <optional>

#include "platform/run_error.hpp"

namespace bramwick {

// The time and the pauses of the wait: the system's, or a test's.
class WaitClock {
  public:
    virtual ~WaitClock() = default;
    virtual std::chrono::milliseconds now() = 0;
    virtual void sleep(std::chrono::milliseconds duration) = 0;
};

class SystemWaitClock final : public WaitClock {
  public:
    std::chrono::milliseconds now() override;
    void sleep(std::chrono::milliseconds duration) override;
};

// The first pause, doubled after each one; no pause goes past the whole
// wait, which runs from the first refusal.
inline constexpr std::chrono::milliseconds firstHeldFilePause{50};
inline constexpr std::chrono::milliseconds heldFileWait{5000};

// True for the refusals that another program's hold on a file gives: open
// without the sharing asked for, or a part of it locked.
bool heldByAnotherProgram(unsigned long error);

// One file's wait, over every call that its replacing makes.
class HeldFileWait {
  public:
    explicit HeldFileWait(WaitClock& clock) : clock_(&clock) {}

    // Makes `attempt` (0, or a GetLastError() code) again after a pause for
    // as long as another program holds the file and the wait is not over;
    // gives the last attempt's code.
    unsigned long whileHeld(const std::function<unsigned long()>& attempt);

  private:
    WaitClock* clock_;
    std::optional<std::chrono::milliseconds> end_;  // from the first refusal on
    std::chrono::milliseconds pause_ = firstHeldFilePause;
};

// The failure of a call that gave `error` through a wait: one that another
// program still held is "Permission denied" that says so, any other the
// system's own.
[[noreturn]] void raiseAfterWait(unsigned long error, Operation operation);

}  // namespace bramwick
