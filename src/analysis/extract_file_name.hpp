#pragma once
// The downloaded file's name inside a caller-log field that records a download.

#include <bit>
#include <cstddef>
#include <optional>
#include <string_view>

#include "textio/byte_scan.hpp"

namespace bramwick {

namespace detail {

// A download entry reads "Downloaded    D:\UP\GAME.ZIP at 08:13:02": the
// path stands between a head of 14 bytes and a tail of 12.
inline constexpr std::size_t headCut = 14;
inline constexpr std::size_t tailCut = 12;
// Bytes dropped from the end of a name that holds a closing parenthesis.
inline constexpr std::size_t bracketCut = 5;

}  // namespace detail

// Drops the field's first 14 and last 12 bytes, takes what follows the last
// backslash before the final byte of what is left, and drops 5 more bytes
// from a name that holds ")". No name when the field holds no backslash or is
// too short for one of the cuts. The name is a view into `field`. (Inline:
// the scan takes a name out of every download field.)
inline std::optional<std::string_view> extractFileName(std::string_view field) {
    using namespace detail;
    if (field.size() < headCut + tailCut + 2) {
        return std::nullopt;
    }
    const char* bytes = field.data();
    const std::size_t end = field.size() - tailCut;
    // The last byte is never taken as the separator, so a path that ends in a
    // backslash names its last folder. Every cut that cannot be made gives no
    // name, so a field without any backslash needs no test of its own. Mostly
    // the name and its separator lie in the 16 bytes before the tail, which
    // are then looked at once for both searches.
    const std::size_t chunk = end - 16;  // the field holds 28 bytes at least
    const unsigned after = chunk < headCut ? ~0u << (headCut - chunk) : ~0u;
    const unsigned separators = byteMask16(bytes + chunk, '\\') & after & 0x7FFFu;
    std::size_t start = 0;
    bool parenthesis = false;
    if (separators != 0) {
        start = chunk + static_cast<std::size_t>(32 - std::countl_zero(separators));
        parenthesis = (byteMask16(bytes + chunk, ')') >> (start - chunk)) != 0;
    } else {
        const std::size_t separator = findLastByte(bytes, headCut, end - 1, '\\');
        if (separator == end - 1) {
            return std::nullopt;
        }
        start = separator + 1;
        parenthesis = findLastByte(bytes, start, end, ')') != end;
    }
    std::string_view name = field.substr(start, end - start);
    if (parenthesis) {
        if (name.size() < bracketCut) {
            return std::nullopt;
        }
        name.remove_suffix(bracketCut);
    }
    return name;
}

}  // namespace bramwick
