#pragma once
// The top-ten bulletin as plain text: 23 lines, no escape byte, the same rows
// as the ANSI bulletin.

#include "bulletins/bulletin_settings.hpp"
#include "bulletins/top_ten.hpp"
#include "platform/clock.hpp"
#include "platform/file_system.hpp"

namespace bramwick {

void writePlainBulletin(const BulletinSettings& settings, const TopTen& topTen, FileSystem& files,
                        Clock& clock);

}  // namespace bramwick
