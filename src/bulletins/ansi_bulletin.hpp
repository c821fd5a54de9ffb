#pragma once
// The top-ten bulletin coloured with ANSI escape sequences: 22 lines.

#include "bulletins/bulletin_settings.hpp"
#include "bulletins/top_ten.hpp"
#include "platform/clock.hpp"
#include "platform/file_system.hpp"

namespace bramwick {

void writeAnsiBulletin(const BulletinSettings& settings, const TopTen& topTen, FileSystem& files,
                       Clock& clock);

}  // namespace bramwick
