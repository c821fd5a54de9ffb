#pragma once
// A timer of the system's thread pool that marks a RefreshTick at a fixed
// interval, for the display to be brought up to date while the run goes on.

#include "platform/windows/windows_api.hpp"

#include "platform/refresh_tick.hpp"

namespace bramwick {

class RefreshTimer {
  public:
    RefreshTimer() = default;
    ~RefreshTimer() { stop(); }
    RefreshTimer(const RefreshTimer&) = delete;
    RefreshTimer& operator=(const RefreshTimer&) = delete;

    // Without a timer to be had the tick is never marked, and the display is
    // brought up to date only where the run asks for it.
    void start(RefreshTick& tick, unsigned milliseconds);
    // Returns once no tick is running any more.
    void stop();

  private:
    HANDLE timer_ = nullptr;
};

}  // namespace bramwick
