#pragma once
// The downloaded file's name inside a caller-log field that records a download.

#include <optional>
#include <string_view>

namespace bramwick {

// Drops the field's first 14 and last 12 bytes, takes what follows the last
// backslash before the final byte of what is left, and drops 5 more bytes
// from a name that holds ")". No name when the field holds no backslash or is
// too short for one of the cuts. The name is a view into `field`.
std::optional<std::string_view> extractFileName(std::string_view field);

}  // namespace bramwick
