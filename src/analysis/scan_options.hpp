#pragma once
// What a scan of the caller log is given beside the log, and gives back
// beside the tally: how it shares its work, where its marks go, and what it
// saw of the log.

#include <cstddef>
#include <cstdint>

#include "textio/block_events.hpp"

namespace bramwick {

// Where the marks go, in the order of the fields.
class ScanProgress {
  public:
    // `count` more download fields have been met.
    virtual void mark(std::uint64_t count) = 0;
    // The scan is about to wait (for a read, or for a worker): the marks so
    // far should be seen now.
    virtual void showMarks() = 0;

  protected:
    ~ScanProgress() = default;
};

// How the scan shares its work. A log that can be read at offsets (a regular
// file) is cut at line ends into pieces of about `pieceSize` bytes, which up
// to `workers` threads and the calling thread read and scan; the pieces'
// marks are taken in the log's order. With no workers, or a log that must be
// read from start to end (a pipe), the log is read field by field on the
// calling thread alone; one of too few pieces to share starts no thread.
// Either way the tally and the marks are the same.
struct ScanOptions {
    std::size_t pieceSize = std::size_t{1} << 20;
    std::size_t workers = 0;
    // A shorter log is read by the calling thread alone.
    std::uint64_t sharedFrom = 0;
    // Each block's pass over its bytes is the processor's widest that is not
    // wider than this.
    BlockEvents::Width widestPass = BlockEvents::Width::Avx512;
    // The places that the tally is to be ranked for (0: every name, as a
    // listing ranks them). The threads that shared the scan find each
    // shard's entries that may reach them before they end.
    std::size_t rankedPlaces = 0;
};

// The variable that caps the width of the block pass: "avx512", "avx2",
// "sse2" or "bytes" (one byte at a time). Every width gives the same counts;
// it lets one machine run each of them, and tells whether a count that looks
// wrong comes from one. Any other value is no cap.
inline constexpr const char* scanWidthVariable = "BRAMWICK_SCAN_WIDTH";

// A worker for each processor the process may run on but the calling
// thread's (16 at most); none with a single processor. Logs of less than
// 8 MiB are not shared: below that, starting threads costs about what they
// save. The block pass as wide as scanWidthVariable allows, read from the
// environment each time, as the processors are counted each time.
ScanOptions defaultScanOptions();

// The download entries met (one mark each), and those of them that gave no
// name: a shape that the cuts of extract_file_name.hpp do not fit.
struct EntryCounts {
    std::uint64_t downloads = 0;
    std::uint64_t withoutName = 0;

    EntryCounts& operator+=(const EntryCounts& more) {
        downloads += more.downloads;
        withoutName += more.withoutName;
        return *this;
    }
    bool operator==(const EntryCounts&) const = default;
};

// What the scan saw of the log beyond the names it counted.
struct ScanResult {
    // Its first bytes hold line feeds and not one CR LF: lines that end in
    // LF alone, which DOS text reads as one long field, so the counts could
    // not be trusted. Told before the scan, which then counts nothing.
    bool lineFeedsOnly = false;
    EntryCounts entries;
};

}  // namespace bramwick
