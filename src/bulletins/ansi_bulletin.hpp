#pragma once
// The top-ten bulletin coloured with ANSI escape sequences: 22 lines.

#include <string_view>

#include "bulletins/top_ten.hpp"
#include "platform/clock.hpp"
#include "platform/file_system.hpp"

namespace bramwick {

// Writes the bulletin to `directory` followed by `fileName`, joined as they
// stand, with `titleLine` after `titlePad` and the rows of `topTen`.
void writeAnsiBulletin(std::string_view directory, std::string_view fileName,
                       std::string_view titleLine, std::string_view titlePad, const TopTen& topTen,
                       FileSystem& files, Clock& clock);

}  // namespace bramwick
