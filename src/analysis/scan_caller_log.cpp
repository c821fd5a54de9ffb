#include "analysis/scan_caller_log.hpp"

#include <algorithm>
#include <memory>
#include <new>
#include <optional>
#include <span>
#include <vector>

#include "analysis/log_start.hpp"
#include "analysis/part_tally.hpp"
#include "analysis/piece_scan.hpp"
#include "analysis/scan_kernel.hpp"
#include "analysis/scan_stretch.hpp"
#include "textio/byte_scan.hpp"
#include "textio/input_file.hpp"
#include "textio/strings.hpp"

namespace bramwick {

namespace {

constexpr std::string_view logFileName = "callers.log";

// The marks of a scan that may start again from the beginning: those that
// were handed on already are not handed on twice.
class RestartableProgress final : public ScanProgress {
  public:
    explicit RestartableProgress(ScanProgress& progress) : progress_(progress) {}

    void mark(std::uint64_t count) override {
        const std::uint64_t again = std::min(count, handedOn_ - given_);
        given_ += count;
        if (count > again) {
            progress_.mark(count - again);
            handedOn_ += count - again;
        }
    }
    void showMarks() override { progress_.showMarks(); }
    void startAgain() { given_ = 0; }

  private:
    ScanProgress& progress_;
    std::uint64_t handedOn_ = 0;  // over every start
    std::uint64_t given_ = 0;     // since the last start, never more than handedOn_
};

// The names of a scan on one thread: counted in a part while they repeat
// within it, which keeps the lookups of a log of some thousands of names in
// the cache; once the part has filled up and been added to the whole,
// straight into the whole, as a log of many names would have each one
// looked up twice, and the second lookup miss the cache.
class OneThreadTally final : public DownloadSink {
  public:
    explicit OneThreadTally(DownloadTally& whole) : whole_(whole) {}

    void recordAll(std::span<const std::string_view> names) override {
        if (straight_) {
            whole_.recordAll(names);
        } else {
            part_.recordAll(names);
        }
    }

    // Between blocks: a part that has filled up goes to the whole, which
    // counts the names from then on.
    void betweenBlocks() {
        constexpr std::size_t mostNames = 16384;
        if (!straight_ && part_.entryCount() >= mostNames) {
            whole_.add(part_);
            whole_.setNextPlace(part_.downloadCount());
            part_ = PartTally{};  // its memory given back
            straight_ = true;
        }
    }

    // What the part holds, added to the whole.
    void finish() {
        if (!straight_) {
            whole_.add(part_);
        }
    }

  private:
    DownloadTally& whole_;
    PartTally part_;
    bool straight_ = false;
};

// Field by field, on the calling thread. The marks are handed on before
// each read, which may wait, and the entries added to `entries`. From the
// start, by read() or at offsets from `from`.
void scanFieldByField(ReadableFile& log, std::optional<std::uint64_t> from, DownloadTally& tally,
                      ScanProgress& progress, EntryCounts& entries, BlockEvents::Width widestPass) {
    OneThreadTally counted(tally);
    ScanKernel kernel(inputBlockSize, widestPass);
    std::vector<char> block(inputBlockSize + scanPadding);
    const auto passOnCounts = [&] {
        const EntryCounts taken = kernel.takeEntries();
        if (taken.downloads > 0) {
            progress.mark(taken.downloads);
            entries += taken;
        }
    };
    try {
        scanStretch(log, from, noLimit, block, kernel, counted, [&] {
            passOnCounts();
            progress.showMarks();
            counted.betweenBlocks();
        });
    } catch (...) {
        passOnCounts();
        // What was counted before the failure, unless that needs memory
        // there is none of: the failure is what is reported.
        try {
            counted.finish();
        } catch (const std::bad_alloc&) {
        }
        throw;
    }
    passOnCounts();
    counted.finish();
}

}  // namespace

ScanResult scanCallerLog(FileSystem& files, std::string_view logDirectory, DownloadTally& tally,
                         ScanProgress& progress, const ScanOptions& shape) {
    const std::unique_ptr<ReadableFile> log =
        files.openForReading(joinStrings(logDirectory, logFileName));
    EntryCounts entries;
    const std::size_t workers =
        log->readsAtOffsets() ? workersFor(log->sizeWhenOpened(), shape) : 0;
    // Told before a download is counted, so that a log refused for its line
    // ends shows no mark.
    LogStart start(*log, workers > 0);
    if (start.lineFeedsOnly()) {
        log->close();
        return ScanResult{.lineFeedsOnly = true, .entries = {}};
    }
    if (workers > 0 && !start.failed()) {
        RestartableProgress marks(progress);
        PiecesScanned scanned;
        // The pieces' memory is given back before the reading field by
        // field takes its own.
        try {
            scanned = scanInPieces(*log, tally, marks, shape, workers);
        } catch (const std::bad_alloc&) {
            scanned.startAgain = true;
        }
        if (scanned.startAgain) {
            // A read that failed, memory that the threads held, or a piece
            // that began inside a field: the log is read again from its
            // start by this thread alone, as with one processor. The
            // threads' memory has been given back; the tally's is kept for
            // the same names to come, as memory given back would leave holes
            // in the heap.
            tally.clear();
            marks.startAgain();
            scanFieldByField(*log, 0, tally, marks, entries, shape.widestPass);
        } else {
            entries = scanned.entries;
        }
    } else {
        // From the bytes held on; a read that failed among them fails after
        // the marks of the fields before it.
        scanFieldByField(start, std::nullopt, tally, progress, entries, shape.widestPass);
    }
    // A log cut short and written again between the reads has shown no end
    // too early: its size tells.
    if (log->readsAtOffsets()) {
        checkNotShrunk(*log, log->currentSize());
    }
    tally.releaseIndex();
    log->close();
    return ScanResult{.entries = entries};
}

}  // namespace bramwick
