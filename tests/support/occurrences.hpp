#pragma once
// How often a text holds a part, counted without overlaps: for output that
// must hold a line or a report once and only once.

#include <cstddef>
#include <string_view>

namespace bramwick::testing {

inline std::size_t occurrences(std::string_view text, std::string_view part) {
    std::size_t count = 0;
    for (std::size_t at = text.find(part); at != std::string_view::npos;
         at = text.find(part, at + part.size())) {
        ++count;
    }
    return count;
}

}  // namespace bramwick::testing
