/*
 * A thread-pool timer sets the caller's flag at each interval; the flag must live until stop()
 * returns.
 */
#include "platform/windows/refresh_timer.hpp"

namespace bramwick {

namespace {

void CALLBACK tick(PVOID flag, BOOLEAN) {
    static_cast<std::atomic<bool>*>(flag)->store(true, std::memory_order_relaxed);
}

}  // namespace

// A second start while the timer runs changes nothing, neither flag nor interval.
void RefreshTimer::start(std::atomic<bool>& flag, unsigned milliseconds) {
    if (timer_ != nullptr) {
        return;
    }
    if (!::CreateTimerQueueTimer(&timer_, nullptr, tick, &flag, milliseconds, milliseconds,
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
    // Null again, so a further stop() does nothing and start() can make a new timer.
    timer_ = nullptr;
}

}  // namespace bramwick
