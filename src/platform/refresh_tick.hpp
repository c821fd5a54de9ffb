#pragma once
// The display's refresh tick. The run owns it; while the run mode lasts the
// platform's timer (a signal handler on POSIX, a thread of the system's pool
// on Windows) marks it about every 40 ms, and the Console takes it each time
// it has brought the display up to date. Lock-free, so that a look per
// progress dot costs one relaxed load.

#include <atomic>

namespace bramwick {

class RefreshTick {
  public:
    // Safe in a signal handler and from any thread.
    void mark() { due_.store(true, std::memory_order_relaxed); }
    bool due() const { return due_.load(std::memory_order_relaxed); }
    void take() { due_.store(false, std::memory_order_relaxed); }

  private:
    static_assert(std::atomic<bool>::is_always_lock_free);
    std::atomic<bool> due_{false};
};

}  // namespace bramwick
