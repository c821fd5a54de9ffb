#pragma once
// The text form of a single-precision value as the bulletins print it: a sign
// character, then at most 7 significant digits in fixed or exponent notation.

#include <string>

namespace bramwick {

std::string numberText(float value);

}  // namespace bramwick
