/*
 * Repeats a refused file call until the holder lets go or a deadline passes. The deadline and the
 * growing pause live in the HeldFileWait object, so several whileHeld() calls on it share one
 * wait; raiseAfterWait() then turns the final code into an exception.
 */
#include "platform/windows/held_file_wait.hpp"

#include "platform/windows/windows_api.hpp"

#include <algorithm>

#include "platform/windows/windows_error_mapping.hpp"

namespace bramwick {

std::chrono::milliseconds SystemWaitClock::now() {
    return std::chrono::milliseconds(::GetTickCount64());
}

void SystemWaitClock::sleep(std::chrono::milliseconds duration) {
    ::Sleep(static_cast<DWORD>(duration.count()));
}

bool heldByAnotherProgram(unsigned long error) {
    return error == ERROR_SHARING_VIOLATION || error == ERROR_LOCK_VIOLATION;
}

unsigned long HeldFileWait::whileHeld(const std::function<unsigned long()>& attempt) {
    for (;;) {
        const unsigned long error = attempt();
        if (!heldByAnotherProgram(error)) {
            return error;
        }
        const std::chrono::milliseconds now = clock_->now();
        if (!end_) {
            end_ = now + heldFileWait;
        }
        if (now >= *end_) {
            return error;
        }
        // With quick attempts the pauses run 50, 100, 200, 400, 800 and 1600 ms, 3150 in sum; the
        // next, 3200, is cut to about 1850, so a last attempt falls at the deadline.
        clock_->sleep(std::min(pause_, *end_ - now));
        pause_ *= 2;
    }
}

void raiseAfterWait(unsigned long error, Operation operation) {
    if (heldByAnotherProgram(error)) {
        throw RunError(ErrorNumber::PermissionDenied, operation, FailureCause::HeldOpen);
    }
    raiseSystemError(error, operation);
}

}  // namespace bramwick
