#pragma once
// The log scan in pieces: a regular log cut at line ends, each piece read at
// offsets and scanned by a worker thread of its own, the pieces taken in the
// log's order by the calling thread.

#include <cstdint>

#include "analysis/download_tally.hpp"
#include "analysis/line_end_look.hpp"
#include "analysis/scan_caller_log.hpp"
#include "platform/file_system.hpp"

namespace bramwick {

// Where the pieces left the log.
struct PiecesScanned {
    bool endOfLog = false;
    // A piece failed: the log is to be read again from its start, field by field.
    bool startAgain = false;
    // Where the rest is to be read field by field (a field begins there),
    // its names counted as parts from `nextPart` on.
    std::uint64_t resume = 0;
    std::uint64_t nextPart = 0;
};

// Scans `log` (one that reads at offsets) in pieces, as far as they go: to
// its end, or to the first field that runs on past its piece's end, after
// which the log is to be read field by field. The first piece is read on the
// calling thread: a log of one piece starts no thread. `look` sees the
// bytes of the pieces counted.
PiecesScanned scanInPieces(ReadableFile& log, DownloadTally& tally, ScanProgress& progress,
                           const ScanShape& shape, LineEndLook& look);

}  // namespace bramwick
