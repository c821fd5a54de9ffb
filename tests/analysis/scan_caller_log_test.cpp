// The scan over a caller log held in memory: which fields get a dot, which
// names reach the tally, and the odd entries that are passed over.

#include "analysis/scan_caller_log.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "analysis/lf_only_text.hpp"
#include "platform/run_error.hpp"
#include "support/bad_spot_log.hpp"
#include "support/counted_marks.hpp"
#include "support/disk_log.hpp"
#include "support/exact_scan.hpp"
#include "support/memory_file_system.hpp"
#include "support/raised_by.hpp"
#include "support/scan_widths.hpp"
#include "support/scoped_variable.hpp"
#include "support/tally_of.hpp"

namespace bramwick {
namespace {

using Slots = std::vector<std::pair<std::string, std::uint64_t>>;

struct ScanResult {
    int dots = 0;
    EntryCounts entries;
    Slots slots;
};

// The two ways of reading the log: field by field, and in pieces shared out
// to worker threads (small ones, so that the cases cross several).
const ScanOptions fieldByField{.workers = 0};
const ScanOptions inPieces{.pieceSize = 64, .workers = 2};

ScanResult scan(const std::string& log, std::size_t readChunk, const ScanOptions& shape) {
    testing::MemoryFileSystem files;
    files.addFile("C:\\BBS\\callers.log", log);
    files.setReadChunk(readChunk);
    files.setReadsAtOffsets(true);
    DownloadTally tally;
    testing::CountedMarks marks;
    ScanResult result;
    result.entries = scanCallerLog(files, "C:\\BBS\\", tally, marks, shape).entries;
    result.dots = static_cast<int>(marks.marks());
    EXPECT_EQ(files.openFiles(), 0);
    result.slots = testing::entriesOf(tally);
    return result;
}

std::string download(std::string_view path) {
    return "    Downloaded    " + std::string(path) + " at 08:13:02\r\n";
}

// The entries that it hands back are its dots, and those of them without a name.
TEST(ScanCallerLog, MarksEveryDownloadFieldAndCountsItsName) {
    struct Case {
        const char* what;
        std::string log;
        int dots;
        std::uint64_t withoutName;
        Slots slots;
    };
    // A stray double quote opens a field that runs to the next one, far below.
    const std::string swallowed =
        "\"The Ace" + std::string(40000, 'x') + download("D:\\UP\\LOST.ZIP") + "\"\r\n";
    const Case cases[] = {
        {"an empty log", "", 0, 0, {}},
        {"no download field",
         "*** Olga Brandt on at 08:04:52 12-01-1995\r\n    Uploaded      D:\\UP\\NEW.ZIP at "
         "08:13:02\r\n",
         0,
         0,
         {}},
        {"repeats counted in order of first appearance",
         download("D:\\UP\\DOOM.ZIP") + download("E:\\GAMES\\QMODEM.ZIP") +
             download("D:\\FILES\\DOOM.ZIP"),
         3,
         0,
         {{"DOOM.ZIP", 2}, {"QMODEM.ZIP", 1}}},
        {"fields that yield no name still get their dot",
         download("GAME.ZIP") + "Downloaded \\\r\n" + download("D:\\UP\\(1)") +
             download("D:\\UP\\A.ZIP"),
         4,
         3,
         {{"A.ZIP", 1}}},
        {"blanks around a line are not counted in the cuts",
         "\t  Downloaded    D:\\UP\\A.ZIP at 08:13:02   \r\n",
         1,
         0,
         {{"A.ZIP", 1}}},
        {"a comma splits a line into fields, each cut on its own",
         "Downloaded    D:\\UP\\A.ZIP at 08:13:02,Downloaded    D:\\UP\\B.ZIP at 08:13:02\r\n"
         "Read C:\\DOCS\\README.TXT at 08:13:02,Downloaded    D:\\UP\\C.ZIP at 08:13:02\r\n",
         3,
         0,
         {{"A.ZIP", 1}, {"B.ZIP", 1}, {"C.ZIP", 1}}},
        {"the marker inside a longer word",
         "ReDownloaded  D:\\UP\\A.ZIP at 08:13:02\r\n",
         1,
         0,
         {{"A.ZIP", 1}}},
        {"the marker in another letter case",
         "downloaded    D:\\UP\\A.ZIP at 08:13:02\r\nDOWNLOADED    D:\\UP\\B.ZIP at 08:13:02\r\n",
         0,
         0,
         {}},
        {"spaces after the last line end end the scan",
         download("D:\\UP\\A.ZIP") + "   ",
         1,
         0,
         {{"A.ZIP", 1}}},
        {"an overlong quoted field is passed over whole",
         download("D:\\UP\\A.ZIP") + swallowed + download("D:\\UP\\B.ZIP"),
         2,
         0,
         {{"A.ZIP", 1}, {"B.ZIP", 1}}},
    };
    for (const Case& c : cases) {
        // Whole and in small reads, so that fields cross the reader's blocks.
        for (std::size_t readChunk : {std::size_t{1} << 20, std::size_t{7}}) {
            for (ScanOptions shape : {fieldByField, inPieces}) {
                for (const testing::ScanWidth& width : testing::scanWidthsHere()) {
                    SCOPED_TRACE(::testing::Message()
                                 << c.what << ", reads of " << readChunk << ", " << shape.workers
                                 << " workers, " << width);
                    shape.widestPass = width.width;
                    const ScanResult result = scan(c.log, readChunk, shape);
                    EXPECT_EQ(result.dots, c.dots);
                    EXPECT_EQ(result.entries,
                              (EntryCounts{.downloads = static_cast<std::uint64_t>(c.dots),
                                           .withoutName = c.withoutName}));
                    EXPECT_EQ(result.slots, c.slots);
                }
            }
        }
    }
}

// More names than the scan on one thread counts in a part before it adds
// the part to the whole and counts straight into that: the names, their
// counts and their order of first appearance are still the exact rules',
// and what the pieces give.
TEST(ScanCallerLog, CountsPastThePartOfOneThreadAsTheExactRulesDo) {
    std::string log;
    for (int i = 0; i < 40000; ++i) {
        // Long names among them; names of the first half come again later.
        log += download("D:\\UP\\" + std::string(i % 5 == 0 ? "A-LONGER-NAME-" : "N") +
                        std::to_string(i) + ".ZIP");
        if (i % 3 == 0) {
            log += download("D:\\UP\\N" + std::to_string((i * 7) % 20000) + ".ZIP");
        }
    }
    const testing::ScanCounts expected = testing::scanExactly(log);
    ASSERT_GT(expected.names.size(), 20000u);
    for (const ScanOptions& shape :
         {fieldByField, ScanOptions{.pieceSize = 1 << 16, .workers = 2}}) {
        SCOPED_TRACE(::testing::Message() << shape.workers << " workers");
        const ScanResult result = scan(log, std::size_t{1} << 20, shape);
        EXPECT_EQ(result.entries, expected.entries);
        EXPECT_EQ(result.slots, expected.names);
    }
}

// The shape of a run's scan takes its cap from BRAMWICK_SCAN_WIDTH; a value
// that names no width is no cap.
TEST(DefaultScanShape, CapsThePassAtTheWidthThatTheEnvironmentNames) {
    using enum BlockEvents::Width;
    const std::pair<std::optional<std::string>, BlockEvents::Width> cases[] = {
        {std::nullopt, Avx512}, {"avx512", Avx512}, {"avx2", Avx2},        {"sse2", Sse2},
        {"bytes", One},         {"AVX2", Avx512},   {"sse2 ", Avx512},     {"avx", Avx512},
        {"one", Avx512},        {"16", Avx512},     {"avx2,sse2", Avx512},
    };
    for (const auto& [value, cap] : cases) {
        const testing::ScopedVariable variable("BRAMWICK_SCAN_WIDTH", value);
        EXPECT_EQ(defaultScanOptions().widestPass, cap) << value.value_or("(unset)");
    }
}

// The ways of reading the log that the look at its first bytes must agree
// in: pieces smaller than those bytes, and larger.
const ScanOptions shapesOfTheLook[] = {fieldByField, inPieces, {.pieceSize = 16384, .workers = 3}};

// Lines that end in LF alone (and not one CR LF) are told from the same bytes,
// the text in the first 64 KiB, whatever the reads bring at a time and however
// the log is read.
TEST(ScanCallerLog, TellsLinesThatEndInLineFeedsAloneFromTheFirstBytes) {
    std::string crLfLines;
    while (crLfLines.size() < 70000) {
        crLfLines += download("D:\\UP\\A.ZIP");
    }
    std::string lfLines = crLfLines;
    std::erase(lfLines, '\r');
    struct Case {
        const char* what;
        std::string log;
        bool lineFeedsOnly;
    };
    const Case cases[] = {
        {"CR LF lines", crLfLines, false},
        {"LF lines", lfLines, true},
        {"a first line that ends in LF alone", "header line\n" + crLfLines, false},
        {"a CR only past the first 64 KiB", lfLines.substr(0, 65536) + crLfLines, true},
        {"a CR only after a Ctrl-Z", "a\nb\n\x1A\r\n" + crLfLines, true},
        {"lone CRs beside LF line ends", "a\rb\nc\rd\n" + lfLines, true},
        {"CR LF lines with stray LFs", "a\nb\r\nc\n" + crLfLines, false},
        {"a CR LF cut between two reads", std::string(11, 'a') + "\r\n" + lfLines, false},
        {"no line end at all", "abc", false},
    };
    for (const Case& c : cases) {
        for (const std::size_t readChunk : {std::size_t{1} << 20, std::size_t{12}}) {
            for (const ScanOptions& shape : shapesOfTheLook) {
                for (const bool atOffsets : {true, false}) {
                    testing::MemoryFileSystem files;
                    files.addFile("callers.log", c.log);
                    files.setReadChunk(readChunk);
                    files.setReadsAtOffsets(atOffsets);
                    DownloadTally tally;
                    testing::CountedMarks marks;
                    EXPECT_EQ(scanCallerLog(files, "", tally, marks, shape).lineFeedsOnly,
                              c.lineFeedsOnly)
                        << c.what << ", reads of " << readChunk << ", pieces of " << shape.pieceSize
                        << ", " << shape.workers << " workers" << (atOffsets ? "" : ", a pipe");
                }
            }
        }
    }
}

// The reads of the log that a scan made.
std::size_t readsOf(const testing::MemoryFileSystem& files) {
    return static_cast<std::size_t>(
        std::count_if(files.calls().begin(), files.calls().end(),
                      [](const auto& call) { return call.call == testing::FileCall::Read; }));
}

// A download field a line, ended by a comma: a scan of lines that end in LF
// alone would give each its mark.
std::string commaDownloads(std::size_t size, std::string_view lineEnd) {
    std::string log;
    while (log.size() < size) {
        log += "    Downloaded    D:\\UP\\A.ZIP at 08:13:02,12-01-1995";
        log += lineEnd;
    }
    return log;
}

// Refused on its first 64 KiB alone, before the scan: not one mark, not one
// name, and no read past them, however the log is read.
TEST(ScanCallerLog, RefusesLinesOfLineFeedsAloneBeforeAMark) {
    const std::string lfLines = commaDownloads(200000, "\n");
    const std::pair<const char*, std::string> logs[] = {
        {"a few LF lines", lfLines.substr(0, 2000)},
        {"LF lines past the first 64 KiB", lfLines},
        {"a CR LF just past the first 64 KiB", lfLines.substr(0, 65536) + "\r\n" + lfLines},
    };
    for (const auto& [what, log] : logs) {
        for (const std::size_t readChunk : {std::size_t{1} << 20, std::size_t{12}}) {
            for (const ScanOptions& shape : shapesOfTheLook) {
                for (const bool atOffsets : {true, false}) {
                    SCOPED_TRACE(::testing::Message()
                                 << what << ", reads of " << readChunk << ", " << shape.workers
                                 << " workers" << (atOffsets ? "" : ", a pipe"));
                    testing::MemoryFileSystem files;
                    files.addFile("callers.log", log);
                    files.setReadChunk(readChunk);
                    files.setReadsAtOffsets(atOffsets);
                    DownloadTally tally;
                    testing::CountedMarks marks;
                    EXPECT_TRUE(scanCallerLog(files, "", tally, marks, shape).lineFeedsOnly);
                    EXPECT_EQ(marks.marks(), 0u);
                    EXPECT_EQ(testing::entriesOf(tally), testing::NameCounts{});
                    EXPECT_EQ(files.openFiles(), 0);
                    // The first 64 KiB, and a read that finds the end.
                    const std::size_t chunk = std::min(readChunk, lfCheckLength);
                    EXPECT_LE(readsOf(files), (lfCheckLength + chunk - 1) / chunk + 1);
                }
            }
        }
    }
}

// A read that fails among the first bytes, before their line ends are told,
// fails the scan as any failed read does: after the marks of the fields
// before it, and whatever the line ends. A failed read at offsets is made
// again, as the threads' reads are, and one that lasts fails the scan there;
// read past the first bytes of a log refused, it is never made.
TEST(ScanCallerLog, AReadThatFailsAmongTheFirstBytesFailsTheScanAsEver) {
    const std::string crLfLate = commaDownloads(1000, "") + "\r\n" + commaDownloads(4000, "\r\n");
    const std::string lfLines = commaDownloads(200000, "\n");
    // The marks of the download fields whose comma came before the failure.
    const auto fieldsEndedIn = [](const std::string& log, std::size_t bytes) {
        const std::string_view read = std::string_view(log).substr(0, bytes);
        return static_cast<std::uint64_t>(std::count(read.begin(), read.end(), ','));
    };
    enum class Ending { Failed, Counted, Refused };
    using enum Ending;
    struct Case {
        const char* what;
        const std::string& log;
        bool atOffsets;
        ScanOptions shape;
        int failingRead;  // of reads of 20 bytes, from 1; 0: a bad spot at byte 500 instead
        Ending ending;
        std::uint64_t marks;
    };
    const Case cases[] = {
        {"read from start to end", crLfLate, false, fieldByField, 6, Failed,
         fieldsEndedIn(crLfLate, 100)},
        {"read from start to end, LF lines", lfLines, false, fieldByField, 6, Failed,
         fieldsEndedIn(lfLines, 100)},
        {"a file read by one thread", crLfLate, true, fieldByField, 1, Failed, 0},
        {"a file shared by threads, a read that fails once", crLfLate, true, inPieces, 3, Counted,
         fieldsEndedIn(crLfLate, crLfLate.size())},
        {"a file shared by threads, a bad spot", crLfLate, true, inPieces, 0, Failed,
         fieldsEndedIn(crLfLate, 500)},
        {"a bad spot in LF lines shared by threads", lfLines, true, inPieces, 0, Failed,
         fieldsEndedIn(lfLines, 500)},
        {"past the first 64 KiB of LF lines", lfLines, false, fieldByField, 3300, Refused, 0},
        {"past the first 64 KiB of LF lines shared by threads", lfLines, true, inPieces, 3300,
         Refused, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        testing::MemoryFileSystem memory;
        memory.addFile("callers.log", c.log);
        memory.setReadChunk(20);
        memory.setReadsAtOffsets(c.atOffsets);
        memory.failRead(c.failingRead, ErrorNumber::DeviceIoError);
        testing::BadSpotLog badSpot(c.log, 500, 20);
        FileSystem* files = c.failingRead > 0 ? static_cast<FileSystem*>(&memory) : &badSpot;
        DownloadTally tally;
        testing::CountedMarks marks;
        bool lineFeedsOnly = false;
        const std::optional<RunError> error = testing::raisedBy([&] {
            lineFeedsOnly = scanCallerLog(*files, "", tally, marks, c.shape).lineFeedsOnly;
        });
        EXPECT_EQ(error.has_value(), c.ending == Failed);
        if (error) {
            EXPECT_EQ(error->number(), ErrorNumber::DeviceIoError);
        }
        EXPECT_EQ(lineFeedsOnly, c.ending == Refused);
        EXPECT_EQ(marks.marks(), c.marks);
        EXPECT_EQ(memory.openFiles(), 0);
    }
}

TEST(ScanCallerLog, LooksForTheLogInTheLogDirectory) {
    testing::MemoryFileSystem files;
    files.addFile("callers.log", download("D:\\UP\\HERE.ZIP"));
    DownloadTally tally;
    testing::CountedMarks marks;
    scanCallerLog(files, "", tally, marks, fieldByField);
    EXPECT_EQ(testing::entriesOf(tally), (testing::NameCounts{{"HERE.ZIP", 1}}));

    const std::optional<RunError> error =
        testing::raisedBy([&] { scanCallerLog(files, "C:\\BBS\\", tally, marks, fieldByField); });
    ASSERT_TRUE(error.has_value()) << "a missing log must end the run";
    EXPECT_EQ(error->number(), ErrorNumber::FileNotFound);
    EXPECT_EQ(marks.marks(), 1u);
}

// A log on slow storage: a read from `stallAt` on waits until the marks of
// the fields before it have been shown, or until three seconds have passed.
class StallingLog final : public testing::DiskLog {
  public:
    StallingLog(std::string log, std::uint64_t stallAt, std::uint64_t marksBefore)
        : log_(std::move(log)), stallAt_(stallAt), marksBefore_(marksBefore) {}

    // The progress of the scan, on its own thread.
    class Marks final : public ScanProgress {
      public:
        explicit Marks(StallingLog& log) : log_(log) {}
        void mark(std::uint64_t count) override { marks_ += count; }
        void showMarks() override { log_.shown(marks_); }

      private:
        StallingLog& log_;
        std::uint64_t marks_ = 0;
    };

    bool stalledUntilShown() const {
        const std::lock_guard lock(mutex_);
        return releasedByMarks_;
    }

  private:
    std::uint64_t logSize() const override { return log_.size(); }
    std::size_t readAt(std::span<char> buffer, std::uint64_t offset) override {
        if (offset >= stallAt_) {
            std::unique_lock lock(mutex_);
            released_.wait_for(lock, std::chrono::seconds(3), [this] { return releasedByMarks_; });
        }
        const std::size_t from = std::min<std::size_t>(offset, log_.size());
        const std::size_t count = std::min({buffer.size(), std::size_t{4096}, log_.size() - from});
        std::copy_n(log_.data() + from, count, buffer.data());
        return count;
    }

    void shown(std::uint64_t marks) {
        if (marks >= marksBefore_) {
            {
                const std::lock_guard lock(mutex_);
                releasedByMarks_ = true;
            }
            released_.notify_all();
        }
    }

    std::string log_;
    std::uint64_t stallAt_;
    std::uint64_t marksBefore_;
    mutable std::mutex mutex_;
    std::condition_variable released_;
    bool releasedByMarks_ = false;
};

// What a sysop watches while the log is slow to come: the dots of every
// download read so far, not only those of some earlier moment.
TEST(ScanCallerLog, ShowsTheMarksSoFarBeforeAReadThatMayWait) {
    std::string log;
    for (int i = 0; i < 1000; ++i) {
        log += download("D:\\UP\\F" + std::to_string(i % 37) + ".ZIP");
    }
    const std::size_t line = download("D:\\UP\\F10.ZIP").size();
    struct Case {
        const char* what;
        ScanOptions shape;
        std::uint64_t stallAt;
        // The downloads that every field-by-field order has met by then.
        std::uint64_t marksBefore;
    };
    const Case cases[] = {
        {"field by field", fieldByField, 20480, 20480 / line - 1},
        // The fifth piece stalls on the bytes of the sixth that it looks at
        // for its end: the four before it are scanned by then.
        {"in pieces", {.pieceSize = 4096, .workers = 2}, 5 * 4096, 4 * 4096 / line - 1},
    };
    for (const Case& c : cases) {
        StallingLog files(log, c.stallAt, c.marksBefore);
        StallingLog::Marks marks(files);
        DownloadTally tally;
        scanCallerLog(files, "", tally, marks, c.shape);
        EXPECT_TRUE(files.stalledUntilShown()) << c.what;
        EXPECT_EQ(tally.entryCount(), 37u) << c.what;
    }
}

// A log on a disk that notes which threads read it.
class NotedReaders final : public testing::DiskLog {
  public:
    explicit NotedReaders(std::string log) : log_(std::move(log)) {}

    std::set<std::thread::id> readers() const {
        const std::lock_guard lock(mutex_);
        return readers_;
    }

  private:
    std::uint64_t logSize() const override { return log_.size(); }
    std::size_t readAt(std::span<char> buffer, std::uint64_t offset) override {
        {
            const std::lock_guard lock(mutex_);
            readers_.insert(std::this_thread::get_id());
        }
        const std::size_t from = std::min<std::size_t>(offset, log_.size());
        const std::size_t count = std::min(buffer.size(), log_.size() - from);
        std::copy_n(log_.data() + from, count, buffer.data());
        return count;
    }

    std::string log_;
    mutable std::mutex mutex_;
    std::set<std::thread::id> readers_;
};

TEST(ScanCallerLog, ALogOfOnePieceIsReadByTheCallingThreadAlone) {
    const ScanOptions shape{.pieceSize = 4096, .workers = 3};
    for (const int lines : {10, 2000}) {
        std::string log;
        for (int i = 0; i < lines; ++i) {
            log += download("D:\\UP\\F" + std::to_string(i % 7) + ".ZIP");
        }
        NotedReaders files(log);
        DownloadTally tally;
        testing::CountedMarks marks;
        scanCallerLog(files, "", tally, marks, shape);
        EXPECT_EQ(marks.marks(), static_cast<std::uint64_t>(lines));
        const bool onePiece = log.size() < shape.pieceSize;
        EXPECT_EQ(files.readers() == std::set{std::this_thread::get_id()}, onePiece)
            << lines << " lines, " << files.readers().size() << " threads read";
    }
}

}  // namespace
}  // namespace bramwick
