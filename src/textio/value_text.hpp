#pragma once
// Values as the bulletins print them: numbers and the date.

#include <string>

#include "platform/clock.hpp"

namespace bramwick {

// A single-precision value: a sign character, then at most 7 significant
// digits in fixed or exponent notation.
std::string numberText(float value);

// The date: MM-DD-YYYY, the clock's local date read at each call.
std::string dateText(Clock& clock);

}  // namespace bramwick
