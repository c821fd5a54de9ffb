#pragma once
// The top-ten bulletin coloured with ANSI escape sequences: 22 lines. Listing
// slots 1 to 10 rewrites their names in the tally (an empty one becomes
// "No File Name", one shorter than 8 bytes gets a space), and the plain
// bulletin lists them as rewritten.

#include "analysis/download_tally.hpp"
#include "bulletins/bulletin_settings.hpp"
#include "platform/clock.hpp"
#include "platform/file_system.hpp"

namespace bramwick {

void writeAnsiBulletin(const BulletinSettings& settings, DownloadTally& tally, FileSystem& files,
                       Clock& clock);

}  // namespace bramwick
