// The plain bulletin byte for byte, listing the same rows as the ANSI
// bulletin; the two bulletins in one file; a failure that keeps the old one.

#include "bulletins/plain_bulletin.hpp"

#include <gtest/gtest.h>

#include <string>

#include "analysis/ranking_order.hpp"
#include "bulletins/ansi_bulletin.hpp"
#include "support/memory_file_system.hpp"
#include "support/scripted_clock.hpp"

namespace bramwick {
namespace {

std::string spaces(std::size_t count) {
    return std::string(count, ' ');
}

// The top ten of two names, with 8 rows beyond them.
TopTen smallTopTen() {
    DownloadTally tally;
    for (const char* name : {"GAME.ZIP", "A", "A", "GAME.ZIP", "GAME.ZIP"}) {
        tally.recordDownload(name);
    }
    return TopTen(tally, rankByCount(tally));
}

// Spells out all 23 lines for the rows of `smallTopTen`, without calling the code under test. Only
// the date, the pad and the title vary, so a change to the sample names has to be made here too.
std::string expectedPlain(const std::string& date, std::size_t padLength,
                          const std::string& title) {
    std::string expected = "\r\n\r\n\r\n";
    expected += spaces(28) + "TOP TEN FILES DOWNLOADED\r\n";
    expected += spaces(20) + "Prepared by BRAMWICK as of (" + date + ")\r\n";
    // With an empty title this line still holds its pad: 40 spaces and CR LF.
    expected += spaces(padLength) + title + "\r\n";
    expected += "\r\n";
    expected += std::string(79, '-') + "\r\n";
    expected += spaces(20) + "File Name" + spaces(14) + "Number of Downloads\r\n";
    expected += std::string(79, '-') + "\r\n";
    expected += "\r\n";
    // The count's text starts at byte 20 + 8 + 24 = 52.
    expected += spaces(20) + "GAME.ZIP" + spaces(24) + " 3 \r\n";
    // A name shorter than 8 bytes is listed with a space after it. The count then starts at byte
    // 20 + 2 + 16 = 38, 14 bytes sooner than in the row above.
    expected += spaces(20) + "A " + spaces(16) + " 2 \r\n";
    // Slots 3 to 10 are the 8 rows beyond the two names. Their count starts at byte 20 + 12 + 20 =
    // 52, level with that of GAME.ZIP.
    for (int slot = 3; slot <= 10; ++slot) {
        expected += spaces(20) + "No File Name" + spaces(20) + " 0 \r\n";
    }
    expected += "\r\n\r\n";
    return expected;
}

// The pad for a title of no bytes, (80 - 0) / 2 = 40 spaces. It has to stand before `settings`,
// which reads it, as globals in one file are initialised in the order they are written.
const std::string emptyTitlePad(40, ' ');
const BulletinSettings settings{.bulletinDirectory = "C:\\BBS\\",
                                .ansiBulletinFile = "TOP.ANS",
                                .plainBulletinFile = "TOP.TXT",
                                .titleLine = "",
                                .titlePad = emptyTitlePad};

// As in a run: the ANSI bulletin first, then the plain one, a day later.
TEST(PlainBulletin, ListsTheSameRowsAsTheAnsiBulletin) {
    testing::MemoryFileSystem files;
    testing::ScriptedClock clock({{1999, 12, 31}, {2000, 1, 1}});
    const TopTen topTen = smallTopTen();

    writeAnsiBulletin(settings, topTen, files, clock);
    writePlainBulletin(settings, topTen, files, clock);

    EXPECT_EQ(files.fileBytes("C:\\BBS\\TOP.TXT"), expectedPlain("01-01-2000", 40, ""));
    const std::string ansi = files.fileBytes("C:\\BBS\\TOP.ANS").value_or("");
    EXPECT_NE(ansi.find("(12-31-1999)"), std::string::npos);
}

TEST(PlainBulletin, ListsTheRowsWithoutTheAnsiBulletinAndNoEscapeByte) {
    testing::MemoryFileSystem files;
    testing::ScriptedClock clock({{2000, 1, 1}});
    // With no ANSI bulletin before it the bytes are the same as after one, because the rows come
    // from the top ten and not from the other file.
    writePlainBulletin(settings, smallTopTen(), files, clock);
    const std::string plain = files.fileBytes("C:\\BBS\\TOP.TXT").value_or("");
    EXPECT_EQ(plain, expectedPlain("01-01-2000", 40, ""));
    EXPECT_EQ(plain.find('\x1b'), std::string::npos);
}

TEST(PlainBulletin, OneFileForBothHoldsThePlainBulletin) {
    testing::MemoryFileSystem files;
    testing::ScriptedClock clock({{1995, 12, 21}});
    const TopTen topTen = smallTopTen();
    BulletinSettings same = settings;
    same.ansiBulletinFile = "TOP.TXT";
    same.titleLine = "Fourteen bytes";
    // The title has 14 bytes, so its pad is (80 - 14) / 2 = 33 spaces. Title and pad are set
    // separately here, so a change to one needs a change to the other.
    const std::string titlePad = spaces(33);
    same.titlePad = titlePad;

    writeAnsiBulletin(same, topTen, files, clock);
    writePlainBulletin(same, topTen, files, clock);

    EXPECT_EQ(files.fileBytes("C:\\BBS\\TOP.TXT"),
              expectedPlain("12-21-1995", 33, "Fourteen bytes"));
}

TEST(PlainBulletin, DiskFullKeepsTheOldPlainBulletinAndTheNewAnsiOne) {
    testing::MemoryFileSystem files;
    files.addFile("C:\\BBS\\TOP.TXT", "last week's bulletin");
    testing::ScriptedClock clock({{1995, 12, 21}});
    const TopTen topTen = smallTopTen();

    writeAnsiBulletin(settings, topTen, files, clock);
    // Armed only once the ANSI bulletin is complete, so the write that fails belongs to the plain
    // one.
    files.failWrite(1, ErrorNumber::DiskFull);
    EXPECT_THROW(writePlainBulletin(settings, topTen, files, clock), RunError);

    // The failed bulletin keeps its old bytes, while the one written before it stays as the new
    // one, and no output is left open.
    EXPECT_EQ(files.fileBytes("C:\\BBS\\TOP.TXT"), "last week's bulletin");
    EXPECT_NE(files.fileBytes("C:\\BBS\\TOP.ANS").value_or("").find("GAME.ZIP"), std::string::npos);
    EXPECT_EQ(files.pendingOutputs(), 0);
}

}  // namespace
}  // namespace bramwick
