#pragma once
// A clock for unit tests: gives the listed dates one per call, then keeps
// giving the last, so a test sees which call read which date.

#include <cstddef>
#include <utility>
#include <vector>

#include "platform/clock.hpp"

namespace bramwick::testing {

class ScriptedClock : public Clock {
  public:
    explicit ScriptedClock(std::vector<LocalDate> dates) : dates_(std::move(dates)) {}

    LocalDate today() override {
        const LocalDate date = dates_.at(next_);
        if (next_ + 1 < dates_.size()) {
            ++next_;
        }
        return date;
    }

  private:
    std::vector<LocalDate> dates_;
    std::size_t next_ = 0;
};

}  // namespace bramwick::testing
