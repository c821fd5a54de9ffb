#include "analysis/scan_caller_log.hpp"

#include <algorithm>
#include <memory>
#include <optional>
#include <span>

#include "analysis/part_tally.hpp"
#include "analysis/piece_scan.hpp"
#include "analysis/scan_fields.hpp"
#include "platform/worker_thread.hpp"
#include "textio/input_file.hpp"
#include "textio/joined_string.hpp"

namespace bramwick {

namespace {

constexpr std::string_view logFileName = "callers.log";
constexpr std::size_t mostWorkers = 16;

// Marks counted one at a time and handed on together: before each read,
// which may wait, and at the end.
class HeldMarks {
  public:
    explicit HeldMarks(ScanProgress& progress) : progress_(progress) {}

    void mark() { ++held_; }
    void showMarks() {
        handOn();
        progress_.showMarks();
    }
    void handOn() {
        if (held_ > 0) {
            progress_.mark(held_);
            held_ = 0;
        }
    }

  private:
    ScanProgress& progress_;
    std::uint64_t held_ = 0;
};

// The log read from start to end, or from an offset on at offsets, with the
// marks shown before each read and a look at the first one.
class WatchedLog final : public ReadableFile {
  public:
    WatchedLog(ReadableFile& log, std::optional<std::uint64_t> from, HeldMarks& marks,
               ScanNotes* notes)
        : log_(log), offset_(from), marks_(marks), notes_(notes) {}

    std::size_t read(std::span<char> buffer) override {
        marks_.showMarks();
        std::size_t count = 0;
        if (offset_) {
            count = log_.readAt(buffer, *offset_);
            *offset_ += count;
        } else {
            count = log_.read(buffer);
        }
        if (notes_ != nullptr && count > 0) {
            notes_->lineFeedsOnly = lineFeedsOnly(buffer.data(), count);
            notes_ = nullptr;
        }
        return count;
    }
    void close() override {}  // the log is its owner's to close

  private:
    ReadableFile& log_;
    std::optional<std::uint64_t> offset_;
    HeldMarks& marks_;
    ScanNotes* notes_;  // until the first read
};

// Field by field, the names counted a part at a time: a part of many names
// is added to the whole before it grows large.
void scanFieldByField(ReadableFile& log, std::optional<std::uint64_t> from, DownloadTally& tally,
                      ScanProgress& progress, ScanNotes* notes, std::uint64_t firstPart) {
    constexpr std::size_t mostNames = 16384;
    PartTally part;
    std::uint64_t partNumber = firstPart;
    HeldMarks marks(progress);
    InputFile input(std::make_unique<WatchedLog>(log, from, marks, notes));
    try {
        scanFields<true>(
            input, part, [&marks] { marks.mark(); },
            [&] {
                if (part.entryCount() >= mostNames) {
                    addPart(tally, part, partNumber++);
                    part.clear();
                }
            });
    } catch (...) {
        marks.handOn();
        addPart(tally, part, partNumber);  // what was counted before the failure
        throw;
    }
    marks.handOn();
    addPart(tally, part, partNumber);
    input.close();
}

}  // namespace

ScanShape defaultScanShape() {
    ScanShape shape;
    const unsigned processors = usableProcessors();
    // The calling thread mostly waits: the workers take the other processors.
    shape.workers = processors >= 2 ? std::min<std::size_t>(processors - 1, mostWorkers) : 0;
    return shape;
}

ScanNotes scanCallerLog(FileSystem& files, std::string_view logDirectory, DownloadTally& tally,
                        ScanProgress& progress, const ScanShape& shape) {
    const std::unique_ptr<ReadableFile> log =
        files.openForReading(joinStrings(logDirectory, logFileName));
    ScanNotes notes;
    // The names counted are put in order even when the scan fails.
    try {
        if (shape.workers > 0 && log->readsAtOffsets()) {
            // The pieces' memory is given back before the reader of the rest
            // takes its own.
            const PiecesScanned scanned = scanInPieces(*log, tally, progress, shape, notes);
            if (!scanned.endOfLog) {
                scanFieldByField(*log, scanned.resume, tally, progress,
                                 scanned.looked ? nullptr : &notes, scanned.nextPart);
            }
        } else {
            scanFieldByField(*log, std::nullopt, tally, progress, &notes, 0);
        }
    } catch (...) {
        tally.settleOrder();
        throw;
    }
    tally.settleOrder();
    log->close();
    return notes;
}

}  // namespace bramwick
