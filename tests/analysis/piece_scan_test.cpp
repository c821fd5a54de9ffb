// The scan shared among worker threads must give exactly what the scan field
// by field gives: the same tally, slot by slot, the same marks, and the same
// failure after the same marks, wherever the pieces happen to be cut, and at
// every width of the block pass that this processor has.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <random>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "analysis/scan_caller_log.hpp"
#include "platform/run_error.hpp"
#include "support/bad_spot_log.hpp"
#include "support/counted_marks.hpp"
#include "support/disk_log.hpp"
#include "support/memory_file_system.hpp"
#include "support/raised_by.hpp"
#include "support/scan_widths.hpp"
#include "support/tally_of.hpp"

namespace bramwick {
namespace {

struct Outcome {
    std::uint64_t marks = 0;
    bool lineFeedsOnly = false;
    // Those of a scan that got to the end: the downloads are its marks.
    EntryCounts entries;
    std::vector<std::pair<std::string, std::uint64_t>> slots;
    std::optional<ErrorNumber> failure;
    FailureCause cause = FailureCause::None;
    int openFiles = 0;

    bool operator==(const Outcome&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Outcome& outcome) {
    out << outcome.marks << " marks, " << (outcome.lineFeedsOnly ? "LF lines, " : "")
        << outcome.entries.downloads << " entries, " << outcome.entries.withoutName
        << " without a name, " << outcome.slots.size() << " slots:";
    for (const auto& [name, count] : outcome.slots) {
        out << " [" << name << "]=" << count;
    }
    if (outcome.failure) {
        out << ", failed with " << static_cast<int>(*outcome.failure);
    }
    return out << ", " << outcome.openFiles << " open";
}

// A log on a mount that dies: every read from the nth on fails, wherever it
// is. Reads past the end of the log are noted, and find the end; so is
// whether every byte had been given before the first read failed.
class DyingMount final : public testing::DiskLog {
  public:
    DyingMount(std::string log, std::uint64_t goodReads)
        : log_(std::move(log)), goodReads_(goodReads), given_(log_.size()) {}

    bool readPastTheEnd() const {
        const std::lock_guard lock(mutex_);
        return readPastTheEnd_;
    }
    bool wholeLogGivenBeforeFailing() const {
        const std::lock_guard lock(mutex_);
        return wholeGiven_;
    }

  private:
    std::uint64_t logSize() const override { return log_.size(); }
    std::size_t readAt(std::span<char> buffer, std::uint64_t offset) override {
        const std::lock_guard lock(mutex_);
        if (offset > log_.size()) {
            readPastTheEnd_ = true;
            return 0;
        }
        if (reads_++ >= goodReads_) {
            if (reads_ == goodReads_ + 1) {
                wholeGiven_ = std::find(given_.begin(), given_.end(), false) == given_.end();
            }
            throw RunError(ErrorNumber::DeviceIoError, Operation::ReadBlock);
        }
        const std::size_t count = std::min<std::size_t>(buffer.size(), log_.size() - offset);
        std::copy_n(log_.data() + offset, count, buffer.data());
        std::fill_n(given_.begin() + static_cast<std::ptrdiff_t>(offset), count, true);
        return count;
    }

    std::string log_;
    std::uint64_t goodReads_;
    mutable std::mutex mutex_;
    std::uint64_t reads_ = 0;
    std::vector<bool> given_;  // a byte a place, once a read has given it
    bool wholeGiven_ = false;
    bool readPastTheEnd_ = false;
};

// A log that changes just before one read, from whichever thread makes it:
// the first read at or past `atOffset`, or the one after `readsBefore` reads.
// It is cut to `length` bytes, as a rotation does (copytruncate to none, a
// truncation to part), or grows to `length` with whole lines of downloads.
class ChangingLog final : public testing::DiskLog {
  public:
    struct Change {
        std::uint64_t atOffset;
        std::uint64_t readsBefore;
        std::size_t length;
    };

    ChangingLog(std::string log, Change change) : log_(std::move(log)), change_(change) {}

    // The log as it is once changed.
    static std::string changed(std::string log, std::size_t length) {
        for (int i = 0; log.size() < length; ++i) {
            log += "    Downloaded    D:\\UP\\NEW" + std::to_string(i % 3) + ".ZIP at 08:08:49\r\n";
        }
        log.resize(length);
        return log;
    }

    bool hasChanged() const {
        const std::lock_guard lock(mutex_);
        return changed_;
    }

  private:
    std::uint64_t logSize() const override {
        const std::lock_guard lock(mutex_);
        return log_.size();
    }
    std::size_t readAt(std::span<char> buffer, std::uint64_t offset) override {
        const std::lock_guard lock(mutex_);
        if (!changed_ && (offset >= change_.atOffset || reads_ >= change_.readsBefore)) {
            log_ = changed(log_, change_.length);
            changed_ = true;
        }
        ++reads_;
        const std::size_t from = std::min<std::size_t>(offset, log_.size());
        const std::size_t count = std::min(buffer.size(), log_.size() - from);
        std::copy_n(log_.data() + from, count, buffer.data());
        return count;
    }

    std::string log_;
    Change change_;
    mutable std::mutex mutex_;
    std::uint64_t reads_ = 0;
    bool changed_ = false;
};

Outcome scanOf(FileSystem& files, const ScanOptions& shape) {
    DownloadTally tally;
    Outcome outcome;
    testing::CountedMarks marks;
    if (const std::optional<RunError> error = testing::raisedBy([&] {
            const ScanResult notes = scanCallerLog(files, "", tally, marks, shape);
            outcome.lineFeedsOnly = notes.lineFeedsOnly;
            outcome.entries = notes.entries;
        })) {
        outcome.failure = error->number();
        outcome.cause = error->cause();
    }
    outcome.marks = marks.marks();
    outcome.slots = testing::entriesOf(tally);
    if (!outcome.failure) {
        // Every entry's mark shown once, and each one with a name counted.
        std::uint64_t named = 0;
        for (const auto& slot : outcome.slots) {
            named += slot.second;
        }
        EXPECT_EQ(outcome.entries.downloads, outcome.marks);
        EXPECT_EQ(outcome.entries.downloads - outcome.entries.withoutName, named);
    }
    return outcome;
}

Outcome scanWithBadSpot(const std::string& log, std::size_t badSpot, std::size_t chunk,
                        const ScanOptions& shape) {
    testing::BadSpotLog files(log, badSpot, chunk);
    return scanOf(files, shape);
}

Outcome scan(const std::string& log, const ScanOptions& shape) {
    testing::MemoryFileSystem files;
    files.addFile("callers.log", log);
    files.setReadsAtOffsets(true);
    Outcome outcome = scanOf(files, shape);
    outcome.openFiles = files.openFiles();
    return outcome;
}

const ScanOptions fieldByField{.pieceSize = std::size_t{1} << 20, .workers = 0};
// What each width must give.
const ScanOptions byteByByte{.workers = 0, .widestPass = BlockEvents::Width::One};

constexpr std::uint64_t noChange = ~std::uint64_t{0};

// A log of a board's usual lines and of everything that makes a field run on
// over line ends: stray and closing quotes, lone CRs and LFs, NULs, commas,
// blanks, now and then a field too long to keep, now and then a Ctrl-Z.
std::string randomLog(std::mt19937& random, std::size_t lines) {
    const auto pick = [&random](std::size_t count) {
        return std::uniform_int_distribution<std::size_t>(0, count - 1)(random);
    };
    std::string log;
    for (std::size_t i = 0; i < lines; ++i) {
        switch (pick(16)) {
            case 0:
                log += "\"The Ace of";  // a stray quote: runs to the next one
                break;
            case 1:
                log += "    Entered message to Lee Ortiz, \"Re: files\"  \r\n";
                break;
            case 2:
                log += "    Searched files for \"ZIP\"\r\n";
                break;
            case 3:
                log += pick(2) == 0 ? "\n" : "\r";
                break;
            case 4:
                log += std::string("  \0 ,", 5);
                break;
            case 9:
                log +=
                    "    Downloaded    D:\\UP\\C" + std::to_string(pick(3)) + ".ZIP at 08:08:49,";
                break;
            case 5:
                log +=
                    "    Downloaded    C:\\DL\\LF" + std::to_string(pick(5)) + ".ZIP at 01:02:03\n";
                break;
            case 6:
                if (pick(40) == 0) {
                    log += std::string(32770 + pick(10), 'x') + "\r\n";
                }
                break;
            case 7:
                if (pick(60) == 0) {
                    log += '\x1A';
                }
                break;
            case 8:
                log += "*** Ines Brandt on at 08:02:56 01-01-1994\r\n";
                break;
            case 10:
                // No folder in its path: an entry without a name.
                log += "    Downloaded    F" + std::to_string(pick(3)) + ".ZIP at 08:08:49\r\n";
                break;
            default:
                log += "    Downloaded    D:\\UP\\F" + std::to_string(pick(12)) +
                       ".ZIP at 08:08:49\r\n";
                break;
        }
    }
    if (pick(3) == 0) {
        log += "   ";  // blanks after the last line end
    }
    return log;
}

TEST(PieceScan, GivesWhatTheScanFieldByFieldGives) {
    std::mt19937 random(20261223);
    const std::size_t pieceSizes[] = {16, 61, 500, 4096};
    for (int round = 0; round < 60; ++round) {
        const std::string log = randomLog(random, 20 + static_cast<std::size_t>(round) * 4);
        const Outcome expected = scan(log, byteByByte);
        ASSERT_EQ(expected.openFiles, 0);
        for (const testing::ScanWidth& width : testing::scanWidthsHere()) {
            SCOPED_TRACE(::testing::Message() << "round " << round << ", " << width);
            EXPECT_EQ(scan(log, {.workers = 0, .widestPass = width.width}), expected);
            for (const std::size_t pieceSize : pieceSizes) {
                for (const std::size_t workers : {1, 3}) {
                    const ScanOptions shape{
                        .pieceSize = pieceSize, .workers = workers, .widestPass = width.width};
                    EXPECT_EQ(scan(log, shape), expected)
                        << "pieces of " << pieceSize << ", " << workers << " workers";
                }
            }
        }
    }
}

TEST(PieceScan, FieldsThatRunOverACutAreReadWhole) {
    const std::string download = "    Downloaded    D:\\UP\\GAME.ZIP at 08:13:02\r\n";
    struct Case {
        const char* what;
        std::string log;
    };
    std::string manyLines;
    for (int i = 0; i < 200; ++i) {
        manyLines += download;
    }
    const Case cases[] = {
        {"a quoted field over many pieces", download + "\"" + manyLines + "\"\r\n" + download},
        {"a field too long to keep over many pieces",
         download + std::string(40000, 'x') + "\r\n" + download},
        {"lines that end with LF alone", std::string(5000, 'y') + "\n" + download + "\n"},
        {"a quote closed just after a line end", download + "\"x\r\n\"" + download},
        {"a Ctrl-Z in the middle", manyLines + "\x1A" + manyLines},
    };
    for (const Case& c : cases) {
        const Outcome expected = scan(c.log, byteByByte);
        for (const testing::ScanWidth& width : testing::scanWidthsHere()) {
            SCOPED_TRACE(::testing::Message() << c.what << ", " << width);
            EXPECT_EQ(scan(c.log, {.workers = 0, .widestPass = width.width}), expected);
            for (const std::size_t pieceSize : {48, 100, 1000}) {
                EXPECT_EQ(
                    scan(c.log, {.pieceSize = pieceSize, .workers = 2, .widestPass = width.width}),
                    expected)
                    << "pieces of " << pieceSize;
            }
        }
    }
}

// The marks before a failing read are those of the fields read before it, and
// the failure is the read's, wherever it comes.
TEST(PieceScan, AFailingReadComesAfterTheFieldsInFrontOfIt) {
    std::mt19937 random(7);
    const std::string log = randomLog(random, 300);
    // Short reads, as from a pipe; reads that fill whole pieces, so that
    // several are being scanned when the read fails.
    for (const std::size_t chunk : {7, 100000}) {
        for (std::size_t badSpot = 0; badSpot < log.size(); badSpot += 83) {
            const Outcome expected = scanWithBadSpot(log, badSpot, chunk, byteByByte);
            ASSERT_EQ(expected.failure, ErrorNumber::DeviceIoError) << "bad spot at " << badSpot;
            for (const testing::ScanWidth& width : testing::scanWidthsHere()) {
                SCOPED_TRACE(::testing::Message() << "bad spot at " << badSpot << ", reads of "
                                                  << chunk << ", " << width);
                for (const std::size_t pieceSize : {100, 1000}) {
                    EXPECT_EQ(
                        scanWithBadSpot(
                            log, badSpot, chunk,
                            {.pieceSize = pieceSize, .workers = 2, .widestPass = width.width}),
                        expected)
                        << "pieces of " << pieceSize;
                }
            }
        }
    }
}

// Whenever the reads start failing, on any number of workers, the scan ends
// with the read's failure, or with every download if it had read them all,
// and it never looks past the end of the log. A failure shows no mark twice,
// and fewer than the whole where part of the log was never read.
TEST(PieceScan, ReadsThatFailFromSomeMomentOnEndTheScan) {
    std::string log;
    for (int i = 0; i < 400; ++i) {
        log += "    Downloaded    D:\\UP\\F" + std::to_string(i % 7) + ".ZIP at 08:08:49\r\n";
    }
    const Outcome whole = scan(log, fieldByField);
    for (const std::size_t workers : {0, 1, 2, 8}) {
        for (std::uint64_t goodReads = 0; goodReads < 120; goodReads += 3) {
            SCOPED_TRACE(std::to_string(workers) + " workers, " + std::to_string(goodReads) +
                         " good reads");
            DyingMount mount(log, goodReads);
            const Outcome outcome = scanOf(mount, {.pieceSize = 512, .workers = workers});
            if (goodReads == 0 || outcome.failure) {
                EXPECT_EQ(outcome.failure, ErrorNumber::DeviceIoError);
                EXPECT_LE(outcome.marks, whole.marks);
                if (!mount.wholeLogGivenBeforeFailing()) {
                    EXPECT_LT(outcome.marks, whole.marks);
                }
            } else {
                EXPECT_EQ(outcome, whole);
            }
            EXPECT_FALSE(mount.readPastTheEnd());
        }
    }
}

// A log cut short while it is read, at any moment before the scan has read
// its end, on any number of threads, fails the scan: no mix of the log before
// and after the cut is counted. A log that grows is read to its new end.
TEST(PieceScan, ALogCutShortFailsTheScanAndOneThatGrowsIsReadOn) {
    std::string log;
    for (int i = 0; i < 400; ++i) {
        log += "    Downloaded    D:\\UP\\F" + std::to_string(i % 7) + ".ZIP at 08:08:49\r\n";
    }
    const std::size_t size = log.size();
    const std::size_t lengths[] = {0, size / 2 + 7, size - 100, size + 1000};
    std::vector<ChangingLog::Change> moments;
    for (const std::uint64_t offset : {std::uint64_t{0}, std::uint64_t{1}, std::uint64_t{size / 3},
                                       std::uint64_t{size - 60}, std::uint64_t{size - 1}}) {
        moments.push_back({.atOffset = offset, .readsBefore = noChange, .length = 0});
    }
    for (const std::uint64_t reads : {1, 2, 5, 17, 40, 90, 400}) {
        moments.push_back({.atOffset = noChange, .readsBefore = reads, .length = 0});
    }
    const Outcome whole = scan(log, fieldByField);
    for (const std::size_t length : lengths) {
        const Outcome grown = scan(ChangingLog::changed(log, length), fieldByField);
        for (ChangingLog::Change change : moments) {
            change.length = length;
            for (const std::size_t workers : {0, 1, 2, 8}) {
                SCOPED_TRACE("to " + std::to_string(length) + " bytes " +
                             (change.atOffset != noChange
                                  ? "at offset " + std::to_string(change.atOffset)
                                  : "after " + std::to_string(change.readsBefore) + " reads") +
                             ", " + std::to_string(workers) + " workers");
                ChangingLog files(log, change);
                const Outcome outcome = scanOf(files, {.pieceSize = 512, .workers = workers});
                if (!files.hasChanged()) {
                    EXPECT_EQ(outcome, whole);
                } else if (length > size) {
                    EXPECT_EQ(outcome, grown);
                } else {
                    EXPECT_EQ(outcome.failure, ErrorNumber::DeviceIoError) << outcome;
                    EXPECT_EQ(outcome.cause, FailureCause::ShrankWhileRead);
                }
            }
        }
    }
}

}  // namespace
}  // namespace bramwick
