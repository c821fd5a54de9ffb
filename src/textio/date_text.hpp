#pragma once
// The date as the bulletins print it: MM-DD-YYYY, the clock's local date read
// at each call.

#include <string>

#include "platform/clock.hpp"

namespace bramwick {

std::string dateText(Clock& clock);

}  // namespace bramwick
