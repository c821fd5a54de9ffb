#pragma once
// The top-ten bulletin as plain text: 23 lines, no escape byte, the same rows
// as the ANSI bulletin.

#include <string_view>

#include "bulletins/top_ten.hpp"
#include "platform/clock.hpp"
#include "platform/file_system.hpp"

namespace bramwick {

// Writes the bulletin to `directory` followed by `fileName`, joined as they
// stand, with `titleLine` after `titlePad` and the rows of `topTen`.
void writePlainBulletin(std::string_view directory, std::string_view fileName,
                        std::string_view titleLine, std::string_view titlePad, const TopTen& topTen,
                        FileSystem& files, Clock& clock);

}  // namespace bramwick
