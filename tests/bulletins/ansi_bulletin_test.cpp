// The ANSI bulletin byte for byte, from the top ten of a ranked tally.

#include "bulletins/ansi_bulletin.hpp"

#include <gtest/gtest.h>

#include <string>

#include "analysis/ranking_order.hpp"
#include "support/memory_file_system.hpp"
#include "support/scripted_clock.hpp"

namespace bramwick {
namespace {

// Checks the ANSI bulletin by running recorded downloads through the whole chain: a tally is
// ranked, the ranking becomes a TopTen, and the writer turns that into bytes in an in-memory file
// system. A scripted clock fixes the date, so the output can be compared exactly. The other cases
// check which names make the list and what remains on disk when a write fails.
std::string spaces(std::size_t count) {
    return std::string(count, ' ');
}

const std::string noFileRow = spaces(20) + "No File Name" + spaces(20) + " 0 \r\n";

TEST(AnsiBulletin, WritesTheWholeFileWithTheListedNames) {
    testing::MemoryFileSystem files;
    // An older bulletin is already there, so the exact comparison below also proves that it is
    // replaced whole, not appended to.
    files.addFile("C:\\BBS\\TOP.ANS", "last week's bulletin");
    testing::ScriptedClock clock({{1995, 12, 21}});
    DownloadTally tally;
    for (const char* name : {"DOOM.ZIP", "A.Z", "DOOM.ZIP", "DOOM.ZIP", "A.Z"}) {
        tally.recordDownload(name);
    }
    const TopTen topTen(tally, rankByCount(tally));
    const std::string titlePad = spaces(35);
    const BulletinSettings settings{.bulletinDirectory = "C:\\BBS\\",
                                    .ansiBulletinFile = "TOP.ANS",
                                    .titleLine = "Top files",
                                    .titlePad = titlePad};

    writeAnsiBulletin(settings, topTen, files, clock);

    std::string expected = "\r\n\r\n\r\n";
    expected += "\x1b[34;40;1m" + spaces(28) + "TOP TEN FILES DOWNLOADED\r\n";
    expected += "\x1b[37;1m" + spaces(20) + "Prepared by BRAMWICK as of (12-21-1995)\r\n";
    expected += "\x1b[33;1m" + spaces(35) + "Top files\r\n";
    expected += "\x1b[32;1m" + std::string(78, '-') + "\r\n";
    expected += "\x1b[35;1m" + spaces(20) + "File Name" + spaces(14) + "Number of Downloads\r\n";
    expected += "\x1b[32;1m" + std::string(78, '-') + "\r\n";
    expected += "\x1b[37;40;1m\r\n";
    expected += spaces(20) + "DOOM.ZIP" + spaces(24) + " 3 \r\n";
    // The gap depends on the name: this count field starts after 20 + 4 + 14 = 38 characters, that
    // of DOOM.ZIP after 20 + 8 + 24 = 52.
    expected += spaces(20) + "A.Z " + spaces(14) + " 2 \r\n";
    for (int slot = 3; slot <= 10; ++slot) {
        expected += noFileRow;
    }
    expected += "\r\n\r\n";
    EXPECT_EQ(files.fileBytes("C:\\BBS\\TOP.ANS"), expected);

    // The blank after the short name belongs to the bulletin row; the name in the tally must stay
    // without it.
    EXPECT_EQ(tally.entry(1).fileName, "A.Z");
}

TEST(AnsiBulletin, ListsTheTenRankedHighest) {
    DownloadTally tally;
    for (int slot = 1; slot <= 11; ++slot) {
        // Slot n is recorded 12 - n times, so N1 has 11, N10 has 2 and N11, with 1, drops out; no
        // counts tie.
        for (int download = slot; download <= 11; ++download) {
            tally.recordDownload("N" + std::to_string(slot));
        }
    }
    const TopTen topTen(tally, rankByCount(tally));
    EXPECT_EQ(topTen.rows()[0].fileName, "N1 ");
    EXPECT_EQ(topTen.rows()[9].fileName, "N10 ");
    EXPECT_EQ(tally.entry(0).fileName, "N1");
}

TEST(AnsiBulletin, AFailedWriteLeavesTheOldBulletin) {
    testing::MemoryFileSystem files;
    files.addFile("TOP.ANS", "last week's bulletin");
    files.failWrite(1, ErrorNumber::DiskFull);
    testing::ScriptedClock clock({{2000, 1, 1}});
    const DownloadTally tally;
    const TopTen topTen(tally, rankByCount(tally));
    EXPECT_THROW(writeAnsiBulletin({.ansiBulletinFile = "TOP.ANS"}, topTen, files, clock),
                 RunError);
    EXPECT_EQ(files.fileBytes("TOP.ANS"), "last week's bulletin");
    // The abandoned output must be released too, not just kept from replacing the old file.
    EXPECT_EQ(files.pendingOutputs(), 0);
}

}  // namespace
}  // namespace bramwick
