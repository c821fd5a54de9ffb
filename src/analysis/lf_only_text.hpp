#pragma once
// The look at a log's first bytes that tells lines ending in LF alone.

#include <algorithm>
#include <cstddef>
#include <span>

#include "textio/byte_scan.hpp"

namespace bramwick {

// How much of the log's start the look takes in.
inline constexpr std::size_t lfCheckLength = 64 * 1024;

// Lines that end in LF alone, told from `start`, the log's first
// lfCheckLength bytes (or the whole of a shorter log): in its text, up to
// a Ctrl-Z, line feeds and not one CR LF.
inline bool endsLinesInLineFeedsAlone(std::span<const char> start) {
    const char* bytes = start.data();
    std::size_t count = std::min(start.size(), lfCheckLength);
    count = findByte(bytes, 0, count, 0x1A);
    const std::size_t first = findByte(bytes, 0, count, '\n');
    return first < count && (first == 0 || bytes[first - 1] != '\r') &&
           findCrLf(bytes, first + 1, count) == count;
}

}  // namespace bramwick
