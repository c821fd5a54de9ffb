#pragma once
// The one-byte string of a character code (the bulletins' escape byte, 27).

#include <string>

namespace bramwick {

std::string charString(unsigned char code);

}  // namespace bramwick
