// The scan over a caller log held in memory: which fields get a dot, which
// names reach the tally, and the odd entries that are passed over.

#include "analysis/scan_caller_log.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/run_error.hpp"
#include "support/memory_file_system.hpp"
#include "support/raised_by.hpp"

namespace bramwick {
namespace {

using Slots = std::vector<std::pair<std::string, std::uint64_t>>;

struct ScanResult {
    int dots = 0;
    Slots slots;
};

ScanResult scan(const std::string& log, std::size_t readChunk) {
    testing::MemoryFileSystem files;
    files.addFile("C:\\BBS\\callers.log", log);
    files.setReadChunk(readChunk);
    DownloadTally tally;
    ScanResult result;
    scanCallerLog(files, "C:\\BBS\\", tally,
                  [&result](std::uint64_t dots) { result.dots += static_cast<int>(dots); });
    EXPECT_EQ(files.openFiles(), 0);
    for (std::size_t i = 0; i < tally.entryCount(); ++i) {
        result.slots.emplace_back(tally.entry(i).fileName, tally.entry(i).count);
    }
    return result;
}

std::string download(std::string_view path) {
    return "    Downloaded    " + std::string(path) + " at 08:13:02\r\n";
}

TEST(ScanCallerLog, MarksEveryDownloadFieldAndCountsItsName) {
    struct Case {
        const char* what;
        std::string log;
        int dots;
        Slots slots;
    };
    // A stray double quote opens a field that runs to the next one, far below.
    const std::string swallowed =
        "\"The Ace" + std::string(40000, 'x') + download("D:\\UP\\LOST.ZIP") + "\"\r\n";
    const Case cases[] = {
        {"an empty log", "", 0, {}},
        {"no download field",
         "*** Olga Brandt on at 08:04:52 12-01-1995\r\n    Uploaded      D:\\UP\\NEW.ZIP at "
         "08:13:02\r\n",
         0,
         {}},
        {"repeats counted in order of first appearance",
         download("D:\\UP\\DOOM.ZIP") + download("E:\\GAMES\\QMODEM.ZIP") +
             download("D:\\FILES\\DOOM.ZIP"),
         3,
         {{"DOOM.ZIP", 2}, {"QMODEM.ZIP", 1}}},
        {"fields that yield no name still get their dot",
         download("GAME.ZIP") + "Downloaded \\\r\n" + download("D:\\UP\\(1)") +
             download("D:\\UP\\A.ZIP"),
         4,
         {{"A.ZIP", 1}}},
        {"blanks around a line are not counted in the cuts",
         "\t  Downloaded    D:\\UP\\A.ZIP at 08:13:02   \r\n",
         1,
         {{"A.ZIP", 1}}},
        {"a comma splits a line into fields, each cut on its own",
         "Downloaded    D:\\UP\\A.ZIP at 08:13:02,Downloaded    D:\\UP\\B.ZIP at 08:13:02\r\n"
         "Read C:\\DOCS\\README.TXT at 08:13:02,Downloaded    D:\\UP\\C.ZIP at 08:13:02\r\n",
         3,
         {{"A.ZIP", 1}, {"B.ZIP", 1}, {"C.ZIP", 1}}},
        {"the marker inside a longer word",
         "ReDownloaded  D:\\UP\\A.ZIP at 08:13:02\r\n",
         1,
         {{"A.ZIP", 1}}},
        {"the marker in another letter case",
         "downloaded    D:\\UP\\A.ZIP at 08:13:02\r\nDOWNLOADED    D:\\UP\\B.ZIP at 08:13:02\r\n",
         0,
         {}},
        {"spaces after the last line end end the scan",
         download("D:\\UP\\A.ZIP") + "   ",
         1,
         {{"A.ZIP", 1}}},
        {"an overlong quoted field is passed over whole",
         download("D:\\UP\\A.ZIP") + swallowed + download("D:\\UP\\B.ZIP"),
         2,
         {{"A.ZIP", 1}, {"B.ZIP", 1}}},
    };
    for (const Case& c : cases) {
        // Whole and in small reads, so that fields cross the reader's blocks.
        for (std::size_t readChunk : {std::size_t{1} << 20, std::size_t{7}}) {
            const ScanResult result = scan(c.log, readChunk);
            EXPECT_EQ(result.dots, c.dots) << c.what << ", reads of " << readChunk;
            EXPECT_EQ(result.slots, c.slots) << c.what << ", reads of " << readChunk;
        }
    }
}

TEST(ScanCallerLog, LooksForTheLogInTheLogDirectory) {
    testing::MemoryFileSystem files;
    files.addFile("callers.log", download("D:\\UP\\HERE.ZIP"));
    DownloadTally tally;
    int dots = 0;
    scanCallerLog(files, "", tally,
                  [&dots](std::uint64_t marks) { dots += static_cast<int>(marks); });
    ASSERT_EQ(tally.entryCount(), 1u);
    EXPECT_EQ(tally.entry(0).fileName, "HERE.ZIP");

    const std::optional<RunError> error = testing::raisedBy([&] {
        scanCallerLog(files, "C:\\BBS\\", tally,
                      [&dots](std::uint64_t marks) { dots += static_cast<int>(marks); });
    });
    ASSERT_TRUE(error.has_value()) << "a missing log must end the run";
    EXPECT_EQ(error->number(), ErrorNumber::FileNotFound);
    EXPECT_EQ(dots, 1);
}

}  // namespace
}  // namespace bramwick
