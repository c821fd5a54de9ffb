#pragma once
// The system clock's date in the local time zone.

#include "platform/clock.hpp"

namespace bramwick {

class WindowsClock final : public Clock {
  public:
    LocalDate today() override;
};

}  // namespace bramwick
