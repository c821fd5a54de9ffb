#pragma once
// The top-ten bulletin as plain text: 23 lines, no escape byte. Lists slots 1
// to 10 as the ANSI bulletin left them.

#include "analysis/download_tally.hpp"
#include "bulletins/bulletin_settings.hpp"
#include "platform/clock.hpp"
#include "platform/file_system.hpp"

namespace bramwick {

void writePlainBulletin(const BulletinSettings& settings, const DownloadTally& tally,
                        FileSystem& files, Clock& clock);

}  // namespace bramwick
