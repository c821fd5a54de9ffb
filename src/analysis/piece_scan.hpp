#pragma once
// The log scan in pieces: a regular log cut at line ends into pieces that
// worker threads and the calling thread read and scan, each into a tally of
// its own, the pieces taken in the log's order by the calling thread.

#include <cstddef>
#include <cstdint>

#include "analysis/download_tally.hpp"
#include "analysis/scan_options.hpp"
#include "platform/file_system.hpp"

namespace bramwick {

// How many workers a log of `size` bytes pays for: none where it is shorter
// than the shape shares, or has too few pieces to share.
std::size_t workersFor(std::uint64_t size, const ScanOptions& shape);

// Where the pieces left the log.
struct PiecesScanned {
    // A piece failed (a read, or memory that ran short), or the log changed
    // under the reads, or a piece counted what turned out to lie inside a
    // field that began before it: the log is to be read again from its
    // start, field by field, into a fresh tally.
    bool startAgain = false;
    // Unless it is to start again: the entries of every piece counted.
    EntryCounts entries;
};

// Scans `log` (one that reads at offsets) to its end with `workers` threads
// beside the calling thread, which takes the pieces from the front and the
// workers from the back. Where a field runs over the end of its piece, the
// calling thread continues reading from it to the start of a later piece at which a
// field begins, and takes that piece from there.
PiecesScanned scanInPieces(ReadableFile& log, DownloadTally& tally, ScanProgress& progress,
                           const ScanOptions& shape, std::size_t workers);

}  // namespace bramwick
