/*
 * Runs a periodic timer whose callback marks the caller's tick; timer_ is null while there is
 * none, which makes a repeated start() or stop() do nothing.
 */
#include "platform/windows/refresh_timer.hpp"

namespace bramwick {

namespace {

void CALLBACK markTick(PVOID tick, BOOLEAN) {
    static_cast<RefreshTick*>(tick)->mark();
}

}  // namespace

// The timer keeps only the address of `tick`, which must therefore outlive it until stop().
void RefreshTimer::start(RefreshTick& tick, unsigned milliseconds) {
    if (timer_ != nullptr) {
        return;
    }
    if (!::CreateTimerQueueTimer(&timer_, nullptr, markTick, &tick, milliseconds, milliseconds,
                                 WT_EXECUTEDEFAULT)) {
        timer_ = nullptr;
    }
}

void RefreshTimer::stop() {
    if (timer_ == nullptr) {
        return;
    }
    // INVALID_HANDLE_VALUE: wait for a tick under way to finish.
    ::DeleteTimerQueueTimer(nullptr, timer_, INVALID_HANDLE_VALUE);
    timer_ = nullptr;
}

}  // namespace bramwick
