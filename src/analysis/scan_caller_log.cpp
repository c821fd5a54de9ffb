#include "analysis/scan_caller_log.hpp"

#include <algorithm>
#include <memory>
#include <new>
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

// The marks of a scan that may start again from the beginning: those that
// were handed on already are not handed on twice.
class MarksHandedOnOnce final : public ScanProgress {
  public:
    explicit MarksHandedOnOnce(ScanProgress& progress) : progress_(progress) {}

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

// The log read from start to end, or from an offset on at offsets, with the
// marks shown before each read and a look at its first bytes.
class WatchedLog final : public ReadableFile {
  public:
    WatchedLog(ReadableFile& log, std::optional<std::uint64_t> from, HeldMarks& marks,
               LineEndLook& look)
        : log_(log),
          atOffsets_(from.has_value()),
          next_(from.value_or(0)),
          marks_(marks),
          look_(look) {}

    std::size_t read(std::span<char> buffer) override {
        marks_.showMarks();
        const std::size_t count = atOffsets_ ? log_.readAt(buffer, next_) : log_.read(buffer);
        look_.see(next_, buffer.data(), count);
        next_ += count;
        return count;
    }
    void close() override {}  // the log is its owner's to close

  private:
    ReadableFile& log_;
    bool atOffsets_;
    std::uint64_t next_;  // the offset of the next byte
    HeldMarks& marks_;
    LineEndLook& look_;
};

// Field by field, the names counted a part at a time: a part of many names
// is added to the whole before it grows large.
void scanFieldByField(ReadableFile& log, std::optional<std::uint64_t> from, DownloadTally& tally,
                      ScanProgress& progress, LineEndLook& look, std::uint64_t firstPart) {
    constexpr std::size_t mostNames = 16384;
    PartTally part;
    std::uint64_t partNumber = firstPart;
    HeldMarks marks(progress);
    InputFile input(std::make_unique<WatchedLog>(log, from, marks, look));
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
    LineEndLook look;
    // The names counted are put in order even when the scan fails.
    try {
        if (shape.workers > 0 && log->readsAtOffsets()) {
            MarksHandedOnOnce marks(progress);
            PiecesScanned scanned;
            // The pieces' memory is given back before the reader of the rest
            // takes its own.
            try {
                scanned = scanInPieces(*log, tally, marks, shape, look);
            } catch (const std::bad_alloc&) {
                scanned.startAgain = true;
            }
            if (scanned.startAgain) {
                // A read that failed, or memory that the workers held: the
                // log is read again from its start by this thread alone, as
                // with one processor, in memory given back whole (a tally
                // kept would keep the holes between its blocks).
                tally = DownloadTally{};
                marks.startAgain();
                look = LineEndLook{};
                scanned = PiecesScanned{};
            }
            if (!scanned.endOfLog) {
                scanFieldByField(*log, scanned.resume, tally, marks, look, scanned.nextPart);
            }
        } else {
            scanFieldByField(*log, std::nullopt, tally, progress, look, 0);
        }
    } catch (...) {
        tally.settleOrder();
        throw;
    }
    tally.settleOrder();
    log->close();
    return ScanNotes{.lineFeedsOnly = look.lineFeedsOnly()};
}

}  // namespace bramwick
