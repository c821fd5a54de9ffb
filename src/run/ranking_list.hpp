#pragma once
// The whole ranking as a listing run prints it: one line a name, in the
// bulletins' order, "rank<TAB>count<TAB>name" with an LF line end.

#include "analysis/download_tally.hpp"
#include "platform/terminal.hpp"

namespace bramwick {

// Slots 1 to entryCount of a ranked tally, the names' bytes as they are, to
// standard output in blocks of about 64 KiB. Allocates nothing.
void writeRankingList(const DownloadTally& tally, Terminal& terminal);

}  // namespace bramwick
