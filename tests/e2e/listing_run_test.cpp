// Listing runs of the built program: the whole ranking on standard output,
// the same as the bulletins show and as a count made here, its names as
// COPY's text format escapes a field, no file touched, and the failures of a
// run, reported as a run reports them but on standard error.

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "e2e/binary_run.hpp"
#include "e2e/golden_boards.hpp"
#include "e2e/text_lines.hpp"
#include "support/copy_text_field.hpp"
#include "support/temp_folder.hpp"

namespace bramwick::testing {
namespace {

struct Listed {
    std::uint64_t count = 0;
    std::string name;
    bool operator==(const Listed&) const = default;
};

// Prints as its line would read, so that a difference shows where it is.
void PrintTo(const Listed& listed, std::ostream* out) {
    *out << listed.count << "\\t" << ::testing::PrintToString(listed.name);
}

// The lines of a listing, each checked for its form: its rank is its place,
// then a tab, the count in digits, a tab, the name, the line end; the names
// as COPY reads them back.
std::vector<Listed> parseListing(const std::string& out) {
    std::vector<Listed> lines;
    std::size_t at = 0;
    while (at < out.size()) {
        const std::size_t end = out.find(textLineEnd, at);
        if (end == std::string::npos) {
            ADD_FAILURE() << "a line without its line end at byte " << at;
            break;
        }
        const std::string line = out.substr(at, end - at);
        at = end + textLineEnd.size();
        const std::size_t first = line.find('\t');
        const std::size_t second = line.find('\t', first + 1);
        if (second == std::string::npos) {
            ADD_FAILURE() << "line " << lines.size() + 1 << " lacks its tabs: " << line;
            break;
        }
        const std::string rank = line.substr(0, first);
        const std::string count = line.substr(first + 1, second - first - 1);
        EXPECT_EQ(rank, std::to_string(lines.size() + 1));
        EXPECT_FALSE(count.empty());
        EXPECT_EQ(count.find_first_not_of("0123456789"), std::string::npos) << count;
        const std::string field = line.substr(second + 1);
        EXPECT_EQ(field.find('\t'), std::string::npos) << "line " << lines.size() + 1;
        const std::optional<std::string> name = copyTextField(field);
        EXPECT_TRUE(name) << "line " << lines.size() + 1 << ": " << field;
        lines.push_back({std::stoull(count), name.value_or(field)});
    }
    return lines;
}

// What the ANSI bulletin makes of a name it lists.
std::string rewrittenAsListed(std::string name) {
    if (name.empty()) {
        name = "No File Name";
    }
    if (name.size() < 8) {
        name += ' ';
    }
    return name;
}

// The ten rows of an ANSI bulletin: the lines after the one that sets their colour.
std::vector<std::string> bulletinRows(const std::string& ansi) {
    const std::string colours = "\x1b[37;40;1m\r\n";
    std::size_t at = ansi.find(colours);
    EXPECT_NE(at, std::string::npos);
    at += colours.size();
    std::vector<std::string> rows;
    while (rows.size() < 10 && at < ansi.size()) {
        const std::size_t end = ansi.find("\r\n", at);
        rows.push_back(ansi.substr(at, end - at));
        at = end + 2;
    }
    return rows;
}

// The listing's first ten, rewritten as the bulletin lists them (and slots
// beyond the listing as empty names counted 0), are the bulletin's rows: 20
// spaces, the name, spaces, the count and a space.
void expectTopTenAsTheBulletin(const std::vector<Listed>& listing, const std::string& ansi) {
    const std::vector<std::string> rows = bulletinRows(ansi);
    ASSERT_EQ(rows.size(), 10u);
    for (std::size_t slot = 0; slot < 10; ++slot) {
        SCOPED_TRACE("row " + std::to_string(slot + 1));
        const Listed listed = slot < listing.size() ? listing[slot] : Listed{};
        const std::string start = std::string(20, ' ') + rewrittenAsListed(listed.name);
        ASSERT_EQ(rows[slot].substr(0, start.size()), start) << rows[slot];
        const std::string rest = rows[slot].substr(start.size());
        const std::size_t digits = rest.find_first_not_of(' ');
        ASSERT_NE(digits, std::string::npos) << rows[slot];
        EXPECT_EQ(rest.substr(digits), std::to_string(listed.count) + " ") << rows[slot];
    }
}

class ListingGoldenTest : public GoldenBoardTest {};

TEST_P(ListingGoldenTest, ListsWhatTheBulletinsRankAndTouchesNothing) {
    const std::filesystem::path board = boardFolder();
    TempFolder run;
    run.write("bramwick.cfg", fileBytes(board / "bramwick.cfg"));
    run.write("callers.log", fileBytes(board / "callers.log"));
    run.write("TOPTEN.ANS", "an earlier bulletin\r\n");
    const auto before = folderContents(run.path());

    const BinaryResult result = runBinary(run.path(), {"--list"});

    EXPECT_EQ(result.exitStatus, 0);
    EXPECT_EQ(result.standardError, "");
    EXPECT_EQ(result.standardOutput, textLines(fileBytes(board / "expected.list")));
    EXPECT_EQ(folderContents(run.path()), before);
    expectTopTenAsTheBulletin(parseListing(result.standardOutput),
                              fileBytes(board / "expected.ans"));
}

INSTANTIATE_TEST_SUITE_P(Boards, ListingGoldenTest, atEachWidth(boardsWithALog), boardAtWidthName);

// A log of 300,000 downloads of 10,000 names, counted here as it is made.
struct GeneratedLog {
    std::string bytes;
    std::vector<std::string> names;         // in the order they first came
    std::map<std::string, std::size_t> at;  // a name's place in `names`
    std::vector<std::uint64_t> counts;      // by that place
};

// Names of many lengths and both cases, some short enough for the
// bulletin's padding, some with spaces.
std::string generatedName(std::uint64_t number) {
    if (number % 13 == 0) {
        return "MY FILE " + std::to_string(number) + ".ZIP";
    }
    if (number % 11 == 0) {
        return "k" + std::to_string(number);
    }
    if (number % 7 == 0) {
        return "f" + std::to_string(number) + ".zip";
    }
    return "FILE" + std::to_string(number) + ".ZIP";
}

GeneratedLog generatedLog() {
    GeneratedLog log;
    std::uint64_t state = 42;
    const auto next = [&state] {
        state = state * 6364136223846793005ULL + 1442695040888963407ULL;
        return state >> 33;
    };
    for (int entry = 0; entry < 300000; ++entry) {
        if (entry % 50 == 0) {
            log.bytes += "*** Caller " + std::to_string(entry) + " on at 08:04:52 12-01-1995\r\n";
        }
        // A product of two draws: a few names come often, most rarely, with many ties.
        const std::uint64_t number = (next() % 10000) * (next() % 10000) / 10000;
        const std::string name = generatedName(number);
        log.bytes += "    Downloaded    D:\\FILES\\" + name + " at 08:13:02\r\n";
        const auto [place, added] = log.at.try_emplace(name, log.names.size());
        if (added) {
            log.names.push_back(name);
            log.counts.push_back(0);
        }
        ++log.counts[place->second];
    }
    return log;
}

// The bulletins' order made the plain way: for i = 1..n, for j = 1..i,
// entries i and j change places when the count of i is greater.
std::vector<Listed> exchangeRanking(const GeneratedLog& log) {
    std::vector<Listed> entries;
    for (std::size_t place = 0; place < log.names.size(); ++place) {
        entries.push_back({log.counts[place], log.names[place]});
    }
    for (std::size_t i = 0; i < entries.size(); ++i) {
        for (std::size_t j = 0; j < i; ++j) {
            if (entries[i].count > entries[j].count) {
                std::swap(entries[i], entries[j]);
            }
        }
    }
    return entries;
}

TEST(ListingRun, ALargeLogListsEveryNameInTheBulletinsOrder) {
    const GeneratedLog log = generatedLog();
    ASSERT_GT(log.names.size(), 5000u);
    const std::string settings = "\r\n\r\nTOPTEN.ANS\r\nTOPTEN.TXT\r\n\r\nTitle\r\n\r\n";
    TempFolder listed;
    listed.write("bramwick.cfg", settings);
    listed.write("callers.log", log.bytes);
    TempFolder ran;
    ran.write("bramwick.cfg", settings);
    ran.write("callers.log", log.bytes);
    const auto before = folderContents(listed.path());

    const BinaryResult listing = runBinary(listed.path(), {"--list"});
    const BinaryResult run = runBinary(ran.path());

    ASSERT_EQ(listing.exitStatus, 0);
    EXPECT_EQ(listing.standardError, "");
    // Not printed when they differ: the log's bytes are megabytes.
    EXPECT_TRUE(folderContents(listed.path()) == before) << "a file was touched";
    const std::vector<Listed> lines = parseListing(listing.standardOutput);
    const std::vector<Listed> expected = exchangeRanking(log);
    ASSERT_EQ(lines.size(), expected.size());
    for (std::size_t at = 0; at < lines.size(); ++at) {
        ASSERT_EQ(lines[at], expected[at]) << "rank " << at + 1;
    }
    ASSERT_EQ(run.exitStatus, 0);
    expectTopTenAsTheBulletin(lines, ran.read("TOPTEN.ANS"));
}

struct Failure {
    const char* name;
    std::string settings;  // empty: no bramwick.cfg
    bool withLog;
    std::string report;
};

void PrintTo(const Failure& c, std::ostream* out) {
    *out << c.name;
}

void writeBoard(const TempFolder& board, const Failure& c) {
    if (!c.settings.empty()) {
        board.write("bramwick.cfg", c.settings);
    }
    if (c.withLog) {
        board.write("LOGS/callers.log", "Downloaded    D:\\UP\\GAME.ZIP at 08:13:02\r\n");
    }
    board.write("TOPTEN.ANS", "an earlier bulletin\r\n");
}

class ListingFailureTest : public ::testing::TestWithParam<Failure> {};

// A run on the same board fails in the same way: the listing's standard
// output is empty, its standard error the run's report and then the run's
// line, its status the run's.
TEST_P(ListingFailureTest, EndsAsARunWithTheReportOnStandardError) {
    const Failure& c = GetParam();
    TempFolder board;
    writeBoard(board, c);
    const auto before = folderContents(board.path());

    const BinaryResult listing = runBinary(board.path(), {"--list"});
    EXPECT_EQ(folderContents(board.path()), before);
    const BinaryResult run = runBinary(board.path());

    EXPECT_NE(listing.exitStatus, 0);
    EXPECT_EQ(listing.exitStatus, run.exitStatus);
    EXPECT_EQ(listing.standardOutput, "");
    EXPECT_TRUE(run.standardOutput.ends_with(c.report)) << run.standardOutput;
    EXPECT_EQ(listing.standardError, c.report + run.standardError);
    EXPECT_TRUE(run.standardError.starts_with("bramwick: ")) << run.standardError;
}

std::string settingsFor(const std::string& logDirectory) {
    return logDirectory + "\r\n\r\nTOPTEN.ANS\r\nTOPTEN.TXT\r\n\r\nTitle\r\n\r\n";
}

INSTANTIATE_TEST_SUITE_P(
    Boards, ListingFailureTest,
    ::testing::Values(Failure{"NoSettings", "", true,
                              "\r\nFile not found in module BRAMWICK at address 0003:0001\r\n"},
                      Failure{
                          "SixValues", "LOGS\\\r\n\r\nA\r\nB\r\n\r\nTitle\r\n", true,
                          "\r\nInput past end of file in module BRAMWICK at address 0003:0004\r\n"},
                      Failure{"NoLog", settingsFor(""), false,
                              "\r\nFile not found in module BRAMWICK at address 0006:0001\r\n"},
                      Failure{"NoLogFolder", settingsFor("NOSUCH\\"), true,
                              "\r\nPath not found in module BRAMWICK at address 0006:0001\r\n"}),
    [](const auto& info) { return std::string(info.param.name); });

// Where a run fails at its bulletins, a listing run, which writes none, lists.
TEST(ListingRun, BulletinsThatARunCouldNotWriteDoNotMatter) {
    TempFolder board;
    board.write("bramwick.cfg", "\r\nNOSUCH\\\r\nTOPTEN.ANS\r\nTOPTEN.TXT\r\n\r\nTitle\r\n\r\n");
    board.write("callers.log", "Downloaded    D:\\UP\\GAME.ZIP at 08:13:02\r\n");

    const BinaryResult result = runBinary(board.path(), {"--list"});

    EXPECT_EQ(result.exitStatus, 0);
    EXPECT_EQ(result.standardOutput, textLines("1\t1\tGAME.ZIP\n"));
    EXPECT_EQ(result.standardError, "");
}

std::string download(const std::string& name) {
    return "    Downloaded    D:\\UP\\" + name + " at 08:13:02\r\n";
}

// A quoted field holds its line ends and tabs: a name made of them would
// forge a line of its own, and one of terminal controls would act on the
// terminal. Escaped, each is one name on one line; the bulletins keep the
// names' bytes.
TEST(ListingRun, NamesThatWouldForgeALineOrReachTheTerminalAreEscaped) {
    const std::string controls = "\x1B]0;owned\x07\x1B[2J";
    const std::string log = "\"    Downloaded    D:\\UP\\EVIL\n1\t999\tFAKE.ZIP at 08:13:02\"\r\n" +
                            download(controls) + download("GAME.ZIP") + download(controls) +
                            download("GAMES\\") + download("BS\bDEL\x7F.ZIP") +
                            download("\xE9T\xC9.ZIP") + download(controls) + download("GAME.ZIP");
    TempFolder board;
    board.write("bramwick.cfg", settingsFor(""));
    board.write("callers.log", log);

    const BinaryResult listing = runBinary(board.path(), {"--list"});

    EXPECT_EQ(listing.exitStatus, 0);
    EXPECT_EQ(listing.standardError, "");
    EXPECT_EQ(listing.standardOutput, textLines("1\t3\t\\x1B]0;owned\\x07\\x1B[2J\n"
                                                "2\t2\tGAME.ZIP\n"
                                                "3\t1\tEVIL\\n1\\t999\\tFAKE.ZIP\n"
                                                "4\t1\tGAMES\\\\\n"
                                                "5\t1\tBS\\x08DEL\\x7F.ZIP\n"
                                                "6\t1\t\xE9T\xC9.ZIP\n"));

    ASSERT_EQ(runBinary(board.path()).exitStatus, 0);
    expectTopTenAsTheBulletin(parseListing(listing.standardOutput), board.read("TOPTEN.ANS"));
}

// Into a pipe, the bytes that a terminal may take for C1 controls are the
// names' own, for a database to load: 0x80-0x9F, and C2 9B, CSI in UTF-8.
TEST(ListingRun, IntoAPipeNamesKeepTheirBytesAbove0x7F) {
    TempFolder board;
    board.write("bramwick.cfg", settingsFor(""));
    board.write("callers.log", download("A\xC2\x9BJ.ZIP") + download("\x80\x9F\xA0\xFF.ZIP"));

    const BinaryResult listing = runBinary(board.path(), {"--list"});

    EXPECT_EQ(listing.exitStatus, 0);
    EXPECT_EQ(listing.standardOutput,
              textLines("1\t1\tA\xC2\x9BJ.ZIP\n2\t1\t\x80\x9F\xA0\xFF.ZIP\n"));
}

// A name of every byte that a field of the log can hold in quotes (not NUL,
// which the reader drops, the quote itself, Ctrl-Z, which ends the file, a
// backslash but at the end, or a closing parenthesis, which shortens the
// name) reads back from COPY as it was, one name a line.
TEST(ListingRun, EveryByteOfANameReadsBackFromCopyText) {
    std::string log;
    std::vector<Listed> expected;
    for (int code = 1; code <= 0xFF; ++code) {
        const char byte = static_cast<char>(code);
        if (byte == '"' || byte == '\x1A' || byte == ')') {
            continue;
        }
        const std::string name =
            byte == '\\' ? std::string("B\\") : "B" + std::string(1, byte) + ".ZIP";
        log += "\"    Downloaded    D:\\UP\\" + name + " at 08:13:02\"\r\n";
        expected.push_back({1, name});
    }
    TempFolder board;
    board.write("bramwick.cfg", settingsFor(""));
    board.write("callers.log", log);

    const BinaryResult listing = runBinary(board.path(), {"--list"});

    EXPECT_EQ(listing.exitStatus, 0);
    EXPECT_EQ(parseListing(listing.standardOutput), expected);
}

}  // namespace
}  // namespace bramwick::testing
