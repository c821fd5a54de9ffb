// The listing's lines: the ranked entries with their names as COPY's text
// format escapes a field, and the blocks in which they reach standard output.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <string>

#include "analysis/ranking_order.hpp"
#include "run/ranking_list.hpp"
#include "support/fake_terminal.hpp"
#include "support/tally_of.hpp"

namespace bramwick::testing {
namespace {

constexpr std::size_t block = 65536;

TEST(RankingList, ListsEveryEntryInTheRankedOrderEscaped) {
    const DownloadTally tally = tallyOf(std::vector<std::string>{
        "B.ZIP", "A.ZIP", "", "A.ZIP", "\xE9T\xC9\x1B.ZIP", "", "A.ZIP", "\xE9T\xC9\x1B.ZIP",
        "a b,c.ZIP", "EVIL\n1\t999\tFAKE.ZIP", "GAMES\\"});
    FakeTerminal terminal = FakeTerminal::redirected();

    writeRankingList(tally, rankByCount(tally), terminal.parts());

    // Ties as the bulletins order them; the empty name stays empty, the high
    // bytes stay as they are, and each name stays on its own line.
    EXPECT_EQ(terminal.written,
              "1\t3\tA.ZIP\n"
              "2\t2\t\n"
              "3\t2\t\xE9T\xC9\\x1B.ZIP\n"
              "4\t1\tB.ZIP\n"
              "5\t1\ta b,c.ZIP\n"
              "6\t1\tEVIL\\n1\\t999\\tFAKE.ZIP\n"
              "7\t1\tGAMES\\\\\n");
}

// A terminal may take 0x80-0x9F for C1 controls (CSI J erases it); a
// file or a pipe gets the names' bytes as they are.
TEST(RankingList, EscapesC1BytesWhereStandardOutputReachesATerminal) {
    const DownloadTally tally = tallyOf(std::vector<std::string>{"A\xC2\x9BJ.ZIP", "\xE9T\x80"});
    for (const bool onTerminal : {false, true}) {
        SCOPED_TRACE(onTerminal ? "on a terminal" : "into a pipe");
        FakeTerminal terminal = FakeTerminal::redirected();
        terminal.facts.outputReachesTerminal = onTerminal;

        writeRankingList(tally, rankByCount(tally), terminal.parts());

        EXPECT_EQ(terminal.written, onTerminal ? "1\t1\tA\xC2\\x9BJ.ZIP\n2\t1\t\xE9T\\x80\n"
                                               : "1\t1\tA\xC2\x9BJ.ZIP\n2\t1\t\xE9T\x80\n");
    }
}

// Where the platform's text ends its lines in CR LF, every line ends so, and
// a name's own CR LF stays escaped: a line end is still the only one.
TEST(RankingList, LinesEndAsThePlatformsTextDoes) {
    const DownloadTally tally = tallyOf(std::vector<std::string>{"A.ZIP", "CR\r\nLF.ZIP"});
    FakeTerminal terminal = FakeTerminal::redirected();
    terminal.facts.textLineEnd = "\r\n";

    writeRankingList(tally, rankByCount(tally), terminal.parts());

    EXPECT_EQ(terminal.written, "1\t1\tA.ZIP\r\n2\t1\tCR\\r\\nLF.ZIP\r\n");
}

TEST(RankingList, AnEmptyTallyWritesNothing) {
    DownloadTally tally;
    FakeTerminal terminal = FakeTerminal::redirected();

    writeRankingList(tally, rankByCount(tally), terminal.parts());

    EXPECT_EQ(terminal.written, "");
    EXPECT_EQ(terminal.writeCalls, 0);
}

// Counts past 32 bits, and two hundred thousand lines in full blocks rather
// than a write each; a name longer than a block comes out whole, and so does
// one whose escapes make it longer than a block.
TEST(RankingList, LargeListsGoOutInBlocks) {
    const std::string longName(block + 123, 'L');
    const std::string tabs(block / 2 + 1, '\t');
    NameCounts counts{{longName, 5'000'000'000ULL}, {tabs, 4'000'000'000ULL}};
    const std::size_t names = 200000;
    for (std::size_t number = 0; number < names; ++number) {
        counts.emplace_back("N" + std::to_string(number) + ".ZIP", 1);
    }
    const DownloadTally tally = tallyOf(counts);
    FakeTerminal terminal = FakeTerminal::redirected();

    writeRankingList(tally, rankByCount(tally), terminal.parts());

    const std::string& out = terminal.written;
    std::string escapedTabs;
    for (std::size_t tab = 0; tab < tabs.size(); ++tab) {
        escapedTabs += "\\t";
    }
    const std::string first =
        "1\t5000000000\t" + longName + "\n2\t4000000000\t" + escapedTabs + "\n";
    ASSERT_EQ(out.substr(0, first.size()), first);
    EXPECT_NE(out.find("\n3\t1\tN0.ZIP\n4\t1\tN1.ZIP\n"), std::string::npos);
    const std::string last =
        "\n" + std::to_string(names + 2) + "\t1\tN" + std::to_string(names - 1) + ".ZIP\n";
    EXPECT_EQ(out.substr(out.size() - last.size()), last);
    EXPECT_EQ(static_cast<std::size_t>(std::count(out.begin(), out.end(), '\n')), names + 2);
    EXPECT_LE(static_cast<std::size_t>(terminal.writeCalls), out.size() / block + 1);
}

}  // namespace
}  // namespace bramwick::testing
