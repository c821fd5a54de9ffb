#pragma once
// The whole ranking as a listing run prints it: one line a name, in the
// bulletins' order, "rank<TAB>count<TAB>name" with the platform's line end
// for text (LF, or CR LF), the name escaped as a field of PostgreSQL's COPY
// text format.

#include <cstddef>
#include <span>

#include "analysis/download_tally.hpp"
#include "platform/terminal.hpp"

namespace bramwick {

// The tally's entries in the order of `ranking` (rankByCount), the names
// escaped (Escaping::CopyText, and their C1 bytes too where standard output
// reaches a terminal), to standard output in blocks of about 64 KiB.
// Allocates nothing.
void writeRankingList(const DownloadTally& tally, std::span<const std::size_t> ranking,
                      const Terminal& terminal);

}  // namespace bramwick
