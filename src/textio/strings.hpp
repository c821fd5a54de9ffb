#pragma once
// The strings that bulletin lines and paths are made of: the one byte of a
// character code (the bulletins' escape byte, 27), and two strings made one,
// as a path of a folder and a file name is. No string holds more than 32,767
// bytes.

#include <cstddef>
#include <string>
#include <string_view>

namespace bramwick {

inline constexpr std::size_t maxStringLength = 32767;

std::string charString(unsigned char code);

// `first` followed by `second`. Raises "Illegal function call" when the two
// hold more than maxStringLength bytes together.
std::string joinStrings(std::string_view first, std::string_view second);

}  // namespace bramwick
