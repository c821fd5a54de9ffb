#pragma once
// Two strings made one, as a path of a folder and a file name is: no string
// holds more than 32,767 bytes.

#include <cstddef>
#include <string>
#include <string_view>

namespace bramwick {

inline constexpr std::size_t maxStringLength = 32767;

// `first` followed by `second`. Raises "Illegal function call" when the two
// hold more than maxStringLength bytes together.
std::string joinStrings(std::string_view first, std::string_view second);

}  // namespace bramwick
