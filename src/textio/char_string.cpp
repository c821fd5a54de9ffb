/*
 * Builds a string from one byte; code 0 gives length 1, not empty.
 */
#include "textio/char_string.hpp"

namespace bramwick {

std::string charString(unsigned char code) {
    return std::string(1, static_cast<char>(code));
}

}  // namespace bramwick
