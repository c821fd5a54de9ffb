#pragma once
// A clock for the wait for a held file that sleeps no time: each pause moves
// it on and is kept, and a test may act at a pause, as the program that held
// the file lets go of it.

#include <chrono>
#include <cstddef>
#include <functional>
#include <utility>
#include <vector>

#include "platform/windows/held_file_wait.hpp"

namespace bramwick::testing {

class PausingClock final : public WaitClock {
  public:
    std::chrono::milliseconds now() override { return now_; }
    void sleep(std::chrono::milliseconds duration) override {
        pauses_.push_back(duration);
        now_ += duration;
        if (atPause_) {
            atPause_(pauses_.size());
        }
    }

    // Time that passes outside the pauses: an attempt's own.
    void pass(std::chrono::milliseconds duration) { now_ += duration; }
    // Called with the number of each pause (from 1) once it is over.
    void atPause(std::function<void(std::size_t)> action) { atPause_ = std::move(action); }
    const std::vector<std::chrono::milliseconds>& pauses() const { return pauses_; }

  private:
    std::chrono::milliseconds now_{1000};
    std::vector<std::chrono::milliseconds> pauses_;
    std::function<void(std::size_t)> atPause_;
};

}  // namespace bramwick::testing
