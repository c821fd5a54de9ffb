// The row of a listed name: where the count's text starts for each width of
// name, and the count printed as the single-precision value it was stored as.

#include "bulletins/bulletin_row.hpp"

#include <gtest/gtest.h>

#include <string>

#include "analysis/ranking_order.hpp"
#include "bulletins/ansi_bulletin.hpp"
#include "support/memory_file_system.hpp"
#include "support/scripted_clock.hpp"

namespace bramwick {
namespace {

constexpr std::size_t firstRowLine = 11;

std::string lineOf(const std::string& bytes, std::size_t number) {
    std::size_t start = 0;
    for (std::size_t line = 1; line < number; ++line) {
        start = bytes.find("\r\n", start) + 2;
    }
    return bytes.substr(start, bytes.find("\r\n", start) - start);
}

// The name as the top ten lists it, in the ANSI bulletin, as in a run.
TEST(BulletinRow, LayoutByNameLength) {
    struct Case {
        std::string name;       // as the tally holds it; empty: no name at all
        std::string listed;     // as listed and written
        std::size_t countByte;  // where " 5 " starts in the row's bytes
    };
    const Case cases[] = {
        {"", "No File Name", 52},
        {"A", "A ", 38},
        {"ABCDEF", "ABCDEF ", 38},
        {"ABC.ZIP", "ABC.ZIP ", 52},
        {"ABCD.ZIP", "ABCD.ZIP", 52},
        {"ABCDE.ZIP", "ABCDE.ZIP", 52},
        {std::string(21, 'n'), std::string(21, 'n'), 52},
        {std::string(22, 'n'), std::string(22, 'n'), 66},
        {std::string(35, 'n'), std::string(35, 'n'), 66},
        {std::string(36, 'n'), std::string(36, 'n'), 80},
        {std::string(49, 'n'), std::string(49, 'n'), 80},
        // 7 bytes, so it gets its space; ESC takes no column, so the zone move
        // starts from column 27 and the count stands at column 38, byte 39.
        {"\x1b"
         "AB.ZIP",
         "\x1b"
         "AB.ZIP ",
         39},
    };
    for (const Case& c : cases) {
        testing::MemoryFileSystem files;
        testing::ScriptedClock clock({{1995, 12, 21}});
        DownloadTally tally;
        for (int i = 0; i < 5 && !c.name.empty(); ++i) {
            tally.recordDownload(c.name);
        }
        const TopTen topTen(tally, rankByCount(tally));
        writeAnsiBulletin({.bulletinDirectory = "", .ansiBulletinFile = "A.ANS"}, topTen, files,
                          clock);

        const std::string row = lineOf(files.fileBytes("A.ANS").value_or(""), firstRowLine);
        const std::string count = c.name.empty() ? " 0 " : " 5 ";
        const std::string lead = std::string(20, ' ') + c.listed;
        EXPECT_EQ(row.size(), c.countByte + count.size()) << "name of " << c.name.size();
        EXPECT_EQ(row.substr(0, lead.size()), lead);
        EXPECT_EQ(row.substr(lead.size(), c.countByte - lead.size()),
                  std::string(c.countByte - lead.size(), ' '));
        EXPECT_EQ(row.substr(c.countByte), count);
        EXPECT_EQ(topTen.rows()[0].fileName, c.listed);
    }
}

TEST(BulletinRow, CountsAsSinglePrecisionText) {
    struct Case {
        std::uint64_t count;
        const char* text;
    };
    const Case cases[] = {
        {0, " 0 "},
        {7, " 7 "},
        {9999999, " 9999999 "},
        {10000000, " 1E+07 "},
        {16777217, " 1.677722E+07 "},  // stored as 16777216
    };
    for (const Case& c : cases) {
        testing::MemoryFileSystem files;
        OutputFile output = openOutput(files, "ROW.TXT");
        writeBulletinRow(output, {.fileName = "GAME.ZIP", .count = c.count});
        closeOutput(output);
        EXPECT_EQ(files.fileBytes("ROW.TXT"),
                  std::string(20, ' ') + "GAME.ZIP" + std::string(24, ' ') + c.text + "\r\n");
    }
}

}  // namespace
}  // namespace bramwick
