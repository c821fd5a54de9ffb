#pragma once
// The system clock's local date.

namespace bramwick {

struct LocalDate {
    int year = 0;
    int month = 0;  // 1 to 12
    int day = 0;    // 1 to 31
};

class Clock {
  public:
    virtual ~Clock() = default;
    virtual LocalDate today() = 0;
};

}  // namespace bramwick
