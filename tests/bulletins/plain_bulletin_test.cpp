// The plain bulletin byte for byte, listing the slots as the ANSI bulletin
// left them; the two bulletins in one file; a failure that keeps the old one.

#include "bulletins/plain_bulletin.hpp"

#include <gtest/gtest.h>

#include <string>

#include "bulletins/ansi_bulletin.hpp"
#include "support/memory_file_system.hpp"
#include "support/scripted_clock.hpp"

namespace bramwick {
namespace {

std::string spaces(std::size_t count) {
    return std::string(count, ' ');
}

// A tally of two names, ranked, with 8 slots not in use.
DownloadTally smallTally() {
    DownloadTally tally;
    for (const char* name : {"GAME.ZIP", "A", "A", "GAME.ZIP", "GAME.ZIP"}) {
        tally.recordDownload(name);
    }
    tally.rankByCount();
    return tally;
}

std::string expectedPlain(const std::string& date, std::size_t padLength,
                          const std::string& title) {
    std::string expected = "\r\n\r\n\r\n";
    expected += spaces(28) + "TOP TEN FILES DOWNLOADED\r\n";
    expected += spaces(20) + "Prepared by BRAMWICK as of (" + date + ")\r\n";
    expected += spaces(padLength) + title + "\r\n";
    expected += "\r\n";
    expected += std::string(79, '-') + "\r\n";
    expected += spaces(20) + "File Name" + spaces(14) + "Number of Downloads\r\n";
    expected += std::string(79, '-') + "\r\n";
    expected += "\r\n";
    expected += spaces(20) + "GAME.ZIP" + spaces(24) + " 3 \r\n";
    expected += spaces(20) + "A " + spaces(16) + " 2 \r\n";
    for (int slot = 3; slot <= 10; ++slot) {
        expected += spaces(20) + "No File Name" + spaces(20) + " 0 \r\n";
    }
    expected += "\r\n\r\n";
    return expected;
}

const std::string emptyTitlePad(40, ' ');
const BulletinSettings settings{.bulletinDirectory = "C:\\BBS\\",
                                .ansiBulletinFile = "TOP.ANS",
                                .plainBulletinFile = "TOP.TXT",
                                .titleLine = "",
                                .titlePad = emptyTitlePad};

// As in a run: the ANSI bulletin first, then the plain one, a day later.
TEST(PlainBulletin, ListsTheSlotsAsTheAnsiBulletinLeftThem) {
    testing::MemoryFileSystem files;
    testing::ScriptedClock clock({{1999, 12, 31}, {2000, 1, 1}});
    DownloadTally tally = smallTally();

    writeAnsiBulletin(settings, tally, files, clock);
    writePlainBulletin(settings, tally, files, clock);

    EXPECT_EQ(files.fileBytes("C:\\BBS\\TOP.TXT"), expectedPlain("01-01-2000", 40, ""));
    const std::string ansi = files.fileBytes("C:\\BBS\\TOP.ANS").value_or("");
    EXPECT_NE(ansi.find("(12-31-1999)"), std::string::npos);
    EXPECT_EQ(tally.slot(2).fileName, "A ");
}

TEST(PlainBulletin, RewritesNothingItself) {
    testing::MemoryFileSystem files;
    testing::ScriptedClock clock({{2000, 1, 1}});
    const DownloadTally tally = smallTally();
    writePlainBulletin(settings, tally, files, clock);
    const std::string plain = files.fileBytes("C:\\BBS\\TOP.TXT").value_or("");
    EXPECT_NE(plain.find(spaces(20) + "A" + spaces(17) + " 2 \r\n"), std::string::npos);
    EXPECT_EQ(plain.find('\x1b'), std::string::npos);
    EXPECT_EQ(tally.slot(2).fileName, "A");
}

TEST(PlainBulletin, OneFileForBothHoldsThePlainBulletin) {
    testing::MemoryFileSystem files;
    testing::ScriptedClock clock({{1995, 12, 21}});
    DownloadTally tally = smallTally();
    BulletinSettings same = settings;
    same.ansiBulletinFile = "TOP.TXT";
    same.titleLine = "Fourteen bytes";
    const std::string titlePad = spaces(33);
    same.titlePad = titlePad;

    writeAnsiBulletin(same, tally, files, clock);
    writePlainBulletin(same, tally, files, clock);

    EXPECT_EQ(files.fileBytes("C:\\BBS\\TOP.TXT"),
              expectedPlain("12-21-1995", 33, "Fourteen bytes"));
}

TEST(PlainBulletin, DiskFullKeepsTheOldPlainBulletinAndTheNewAnsiOne) {
    testing::MemoryFileSystem files;
    files.addFile("C:\\BBS\\TOP.TXT", "last week's bulletin");
    testing::ScriptedClock clock({{1995, 12, 21}});
    DownloadTally tally = smallTally();

    writeAnsiBulletin(settings, tally, files, clock);
    files.failWrite(1, ErrorNumber::DiskFull);
    EXPECT_THROW(writePlainBulletin(settings, tally, files, clock), RunError);

    EXPECT_EQ(files.fileBytes("C:\\BBS\\TOP.TXT"), "last week's bulletin");
    EXPECT_NE(files.fileBytes("C:\\BBS\\TOP.ANS").value_or("").find("GAME.ZIP"), std::string::npos);
    EXPECT_EQ(files.pendingOutputs(), 0);
}

}  // namespace
}  // namespace bramwick
