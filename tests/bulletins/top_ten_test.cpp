// The top ten: the rows that the ranking puts first, the names as listed, the
// rows beyond the names; and the bytes of a row for each width of name.

#include "bulletins/top_ten.hpp"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "analysis/ranking_order.hpp"
#include "support/memory_file_system.hpp"
#include "support/tally_of.hpp"

namespace bramwick {
namespace {

using Rows = testing::NameCounts;
using testing::tallyOf;

Rows rowsOf(const TopTen& topTen) {
    Rows rows;
    for (const TopTenRow& row : topTen.rows()) {
        rows.emplace_back(row.fileName, row.count);
    }
    return rows;
}

// `first` followed by rows of no name up to ten.
Rows tenRows(Rows first) {
    while (first.size() < TopTen::rowCount) {
        first.emplace_back("No File Name", 0);
    }
    return first;
}

TEST(TopTen, ListsTheRankedNamesAsTheBulletinsShowThem) {
    struct Case {
        const char* what;
        Rows tally;  // names and counts in the order they first came
        Rows rows;
    };
    const Case cases[] = {
        {"no names at all", {}, tenRows({})},
        {"fewer than ten, highest first",
         {{"LOWS.ZIP", 1}, {"HIGH.ZIP", 9}},
         tenRows({{"HIGH.ZIP", 9}, {"LOWS.ZIP", 1}})},
        {"ties in the ranking's order",
         {{"AAAA.ZIP", 1}, {"BBBB.ZIP", 1}, {"CCCC.ZIP", 1}, {"DDDD.ZIP", 2}},
         tenRows({{"DDDD.ZIP", 2}, {"BBBB.ZIP", 1}, {"CCCC.ZIP", 1}, {"AAAA.ZIP", 1}})},
        {"a space after a name shorter than 8 bytes, once",
         {{"A", 6}, {"ABCDEFG", 5}, {"ABCDEFGH", 4}, {"A ", 3}, {std::string(30, 'L'), 2}},
         tenRows(
             {{"A ", 6}, {"ABCDEFG ", 5}, {"ABCDEFGH", 4}, {"A  ", 3}, {std::string(30, 'L'), 2}})},
        {"the empty name, counted, lists as no name", {{"", 7}}, tenRows({{"No File Name", 7}})},
    };
    for (const Case& c : cases) {
        const DownloadTally tally = tallyOf(c.tally);
        EXPECT_EQ(rowsOf(TopTen(rankTop(tally, TopTen::rowCount))), c.rows) << c.what;
    }
}

TEST(TopTen, KeepsTheTenHighestOfMore) {
    Rows counts;
    for (int k = 1; k <= 12; ++k) {
        counts.emplace_back("FILE" + std::to_string(k) + ".ZIP", k);
    }
    const DownloadTally tally = tallyOf(counts);
    Rows expected;
    for (int k = 12; k >= 3; --k) {
        expected.emplace_back("FILE" + std::to_string(k) + ".ZIP", k);
    }
    EXPECT_EQ(rowsOf(TopTen(rankTop(tally, TopTen::rowCount))), expected);
}

// The table follows the ranking it is given, copies what it lists and leaves
// the tally's names as they were counted.
TEST(TopTen, ReadsTheRankingAndLeavesTheTallyAsItWas) {
    const Rows counts{{"A", 1}, {"", 2}, {"C.ZIP", 3}};
    DownloadTally tally = tallyOf(counts);
    const std::vector<TallyEntry> ranking{tally.entry(1), tally.entry(0)};
    const TopTen topTen(ranking);
    EXPECT_EQ(rowsOf(topTen), tenRows({{"No File Name", 2}, {"A ", 1}}));

    Rows entries;
    for (std::size_t i = 0; i < tally.entryCount(); ++i) {
        entries.emplace_back(tally.entry(i).fileName, tally.entry(i).count);
    }
    EXPECT_EQ(entries, counts);
    tally.clear();
    testing::addDownloads(tally, Rows{{"OTHER.ZIP", 1}});
    EXPECT_EQ(topTen.rows()[1].fileName, "A ");
}

// The rows of a top ten whose first row is `name` with `count`, as written.
std::vector<std::string> writtenRows(const std::string& name, std::uint64_t count) {
    const DownloadTally tally = tallyOf(Rows{{name, count}});
    testing::MemoryFileSystem files;
    OutputFile output(files, "ROWS.TXT");
    writeTopTenRows(output, TopTen(rankTop(tally, TopTen::rowCount)));
    output.close();
    const std::string bytes = files.fileBytes("ROWS.TXT").value_or("");
    std::vector<std::string> rows;
    for (std::size_t start = 0; start < bytes.size();) {
        const std::size_t end = bytes.find("\r\n", start);
        rows.push_back(bytes.substr(start, end - start));
        start = end == std::string::npos ? bytes.size() : end + 2;
    }
    return rows;
}

TEST(TopTenRows, LayoutByNameLength) {
    struct Case {
        std::string name;       // as the tally holds it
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
        const std::vector<std::string> rows = writtenRows(c.name, 5);
        ASSERT_EQ(rows.size(), TopTen::rowCount) << "name of " << c.name.size();
        const std::string& row = rows[0];
        const std::string lead = std::string(20, ' ') + c.listed;
        EXPECT_EQ(row.size(), c.countByte + 3) << "name of " << c.name.size();
        EXPECT_EQ(row.substr(0, lead.size()), lead);
        EXPECT_EQ(row.substr(lead.size(), c.countByte - lead.size()),
                  std::string(c.countByte - lead.size(), ' '));
        EXPECT_EQ(row.substr(c.countByte), " 5 ");
        // A row beyond the names: 20 spaces, "No File Name", 10 + 10 spaces, 0.
        EXPECT_EQ(rows[9], std::string(20, ' ') + "No File Name" + std::string(20, ' ') + " 0 ");
    }
}

TEST(TopTenRows, CountsAsSinglePrecisionText) {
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
        EXPECT_EQ(writtenRows("GAME.ZIP", c.count)[0],
                  std::string(20, ' ') + "GAME.ZIP" + std::string(24, ' ') + c.text);
    }
}

}  // namespace
}  // namespace bramwick
