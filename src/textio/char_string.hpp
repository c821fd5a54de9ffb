#pragma once
// The one-byte string of a character code (the bulletins' escape byte, 27).

#include <string>

namespace bramwick {

// Raises "Illegal function call" for a code outside 0 to 255.
std::string charString(int code);

}  // namespace bramwick
