// Both bulletins, each written from one top ten: its rows under their own
// heading, escape bytes in the ANSI one alone, the date read as each is
// written, nothing changed by writing, and a failure that leaves the old
// bulletin and nothing else. The golden boards pin every byte.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "analysis/ranking_order.hpp"
#include "bulletins/ansi_bulletin.hpp"
#include "bulletins/plain_bulletin.hpp"
#include "support/memory_file_system.hpp"
#include "support/raised_by.hpp"
#include "support/scripted_clock.hpp"
#include "support/tally_of.hpp"

namespace bramwick {
namespace {

using Writer = void (*)(std::string_view, std::string_view, std::string_view, std::string_view,
                        const TopTen&, FileSystem&, Clock&);

// One way of writing a bulletin and the layout its file must have, so that one test body can check
// both writers. Both writers share one signature, which is what lets a plain function pointer
// stand for either.
struct Kind {
    const char* name;
    Writer write;
    // Counts the empty lines as well, since linesOf gives an entry for each CR LF.
    std::size_t lines;
    std::size_t firstRow;     // the line of the first row, counted from 1
    const char* titleColour;  // before the pad on line 6
};

const Kind kinds[] = {
    {"ANSI", writeAnsiBulletin, 22, 11, "\x1b[33;1m"},
    {"plain", writePlainBulletin, 23, 12, ""},
};

// Ends in a backslash, because the tests expect the file name to follow it directly: "TOP" lands
// at C:\BBS\TOP.
constexpr const char* directory = "C:\\BBS\\";

// Each element is one download, so a name repeated three times counts 3. The tally ends with this
// function, so the top ten returned must hold its own copies of the names.
TopTen topTenOf(const std::vector<const char*>& downloads) {
    const DownloadTally tally =
        testing::tallyOf(std::vector<std::string>(downloads.begin(), downloads.end()));
    return TopTen(rankTop(tally, TopTen::rowCount));
}

// GAME.ZIP with 3, then A with 2, then eight rows of no name. It is built once and shared by the
// tests, which works only while writing leaves it unchanged.
const TopTen& sampleTopTen() {
    static const TopTen topTen = topTenOf({"GAME.ZIP", "A", "A", "GAME.ZIP", "GAME.ZIP"});
    return topTen;
}

// The lines of a text file, each of which must end with CR LF.
std::vector<std::string> linesOf(const std::string& bytes) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    // Searching again from just past the last CR LF keeps empty lines: "a\r\n\r\n" gives "a" and
    // "". Empty input gives no lines at all and passes the check below.
    for (std::size_t end = bytes.find("\r\n"); end != std::string::npos;
         end = bytes.find("\r\n", start)) {
        lines.push_back(bytes.substr(start, end - start));
        start = end + 2;
    }
    EXPECT_EQ(start, bytes.size()) << "bytes after the last CR LF";
    return lines;
}

// The rows written on their own, with no heading, as the expected text for both bulletins. The row
// layout itself is pinned in the top ten's tests.
std::vector<std::string> rowLines(const TopTen& topTen) {
    testing::MemoryFileSystem files;
    OutputFile output(files, "ROWS");
    writeTopTenRows(output, topTen);
    output.close();
    return linesOf(files.fileBytes("ROWS").value_or(""));
}

// Starts from a new file system and clock on each call, so two results differ only through the
// arguments.
std::string written(const Kind& kind, const TopTen& topTen, std::string_view titleLine = "Top",
                    std::string_view titlePad = "  ") {
    testing::MemoryFileSystem files;
    testing::ScriptedClock clock({{1995, 12, 21}});
    kind.write(directory, "TOP", titleLine, titlePad, topTen, files, clock);
    // A file that was never written gives "(none)", which can't be mistaken for an empty bulletin.
    return files.fileBytes("C:\\BBS\\TOP").value_or("(none)");
}

TEST(Bulletins, ListTheRowsOfTheTopTenUnderTheirHeading) {
    const std::vector<std::string> rows = rowLines(sampleTopTen());
    ASSERT_EQ(rows.size(), TopTen::rowCount);
    for (const Kind& kind : kinds) {
        SCOPED_TRACE(kind.name);
        // The title has 9 bytes, so a pad of 35 is what centring in 80 columns gives: (80 - 9) /
        // 2, rounded down.
        const std::vector<std::string> lines =
            linesOf(written(kind, sampleTopTen(), "Top files", std::string(35, ' ')));
        ASSERT_EQ(lines.size(), kind.lines);
        for (const std::size_t empty : {0u, 1u, 2u}) {
            EXPECT_EQ(lines[empty], "") << "line " << empty + 1;
        }
        // Only the end is compared, since in the ANSI bulletin an escape sequence comes first.
        EXPECT_TRUE(lines[3].ends_with(std::string(28, ' ') + "TOP TEN FILES DOWNLOADED"));
        EXPECT_TRUE(
            lines[4].ends_with(std::string(20, ' ') + "Prepared by BRAMWICK as of (12-21-1995)"));
        EXPECT_EQ(lines[5], kind.titleColour + std::string(35, ' ') + "Top files");
        const auto firstRow = lines.begin() + static_cast<std::ptrdiff_t>(kind.firstRow - 1);
        EXPECT_EQ(std::vector<std::string>(firstRow, firstRow + 10), rows);
        EXPECT_EQ(lines[kind.lines - 2], "");
        EXPECT_EQ(lines[kind.lines - 1], "");
    }
}

TEST(Bulletins, EscapeBytesOnlyOpenTheAnsiHeadingLines) {
    const std::vector<std::string> lines = linesOf(written(kinds[0], sampleTopTen()));
    ASSERT_EQ(lines.size(), 22u);
    for (std::size_t at = 0; at < lines.size(); ++at) {
        const bool heading = at >= 3 && at <= 9;
        EXPECT_EQ(std::count(lines[at].begin(), lines[at].end(), '\x1b'), heading ? 1 : 0)
            << "line " << at + 1;
        if (heading) {
            EXPECT_TRUE(lines[at].starts_with("\x1b[")) << "line " << at + 1;
        }
    }
    EXPECT_EQ(written(kinds[1], sampleTopTen()).find('\x1b'), std::string::npos);
}

// A run that passes midnight between the two shows two dates.
TEST(Bulletins, EachReadsTheDateWhenItIsWritten) {
    testing::MemoryFileSystem files;
    // One date for each write. A date read once and used for both would fail the second check.
    testing::ScriptedClock clock({{1999, 12, 31}, {2000, 1, 1}});
    writeAnsiBulletin(directory, "TOP.ANS", "", "", sampleTopTen(), files, clock);
    writePlainBulletin(directory, "TOP.TXT", "", "", sampleTopTen(), files, clock);
    EXPECT_NE(files.fileBytes("C:\\BBS\\TOP.ANS").value_or("").find("(12-31-1999)"),
              std::string::npos);
    EXPECT_NE(files.fileBytes("C:\\BBS\\TOP.TXT").value_or("").find("(01-01-2000)"),
              std::string::npos);
}

// Neither bulletin depends on the other having been written, and writing one
// again gives the same bytes: writing changes no row and no other file.
TEST(Bulletins, WritingChangesNothingElse) {
    // A is listed with a space added and the empty name as "No File Name". If a writer made such
    // changes in the shared top ten, a later write would show them.
    const TopTen topTen = topTenOf({"A", "", "LONGER.ZIP", "A"});
    for (const Kind& kind : kinds) {
        SCOPED_TRACE(kind.name);
        const std::string alone = written(kind, topTen);
        testing::MemoryFileSystem files;
        files.addFile("C:\\BBS\\OTHER", "another file");
        testing::ScriptedClock clock({{1995, 12, 21}});
        for (const Kind& other : kinds) {
            other.write(directory, other.name, "Top", "  ", topTen, files, clock);
        }
        // The same kind a third time, after both have run, under a new name so that the earlier
        // file stays for comparison.
        kind.write(directory, "AGAIN", "Top", "  ", topTen, files, clock);
        EXPECT_EQ(files.fileBytes(std::string(directory) + kind.name), alone);
        EXPECT_EQ(files.fileBytes("C:\\BBS\\AGAIN"), alone);
        EXPECT_EQ(files.fileBytes("C:\\BBS\\OTHER"), "another file");
        // The expected paths stand in byte order, not in order of creation, so the lower-case name
        // comes last.
        EXPECT_EQ(files.paths(), (std::vector<std::string>{"C:\\BBS\\AGAIN", "C:\\BBS\\ANSI",
                                                           "C:\\BBS\\OTHER", "C:\\BBS\\plain"}));
    }
}

// The second write must replace the whole file: nothing of the ANSI text may remain before or
// after the plain one.
TEST(Bulletins, OneFileForBothHoldsThePlainBulletin) {
    testing::MemoryFileSystem files;
    testing::ScriptedClock clock({{1995, 12, 21}});
    writeAnsiBulletin(directory, "TOP", "Top", "  ", sampleTopTen(), files, clock);
    writePlainBulletin(directory, "TOP", "Top", "  ", sampleTopTen(), files, clock);
    EXPECT_EQ(files.fileBytes("C:\\BBS\\TOP"), written(kinds[1], sampleTopTen()));
}

TEST(Bulletins, AFailureRaisesItsErrorAndLeavesTheOldBulletin) {
    struct Failure {
        const char* what;
        // Sets the fault in the file system given, so each round can arm a fresh one.
        std::function<void(testing::MemoryFileSystem&)> arm;
        ErrorNumber number;
        Operation operation;
    };
    // One fault for each stage of writing: opening, writing a block and putting the new file in
    // place of the old. The operation is checked too, as it tells at which stage the error arose.
    const Failure failures[] = {
        {"open", [](auto& files) { files.failCall(1, testing::PlatformFault::Missing); },
         ErrorNumber::PathNotFound, Operation::OpenForWriting},
        {"write", [](auto& files) { files.failWrite(1, ErrorNumber::DiskFull); },
         ErrorNumber::DiskFull, Operation::WriteBlock},
        {"commit", [](auto& files) { files.failCommit(1, ErrorNumber::DeviceIoError); },
         ErrorNumber::DeviceIoError, Operation::ReplaceFile},
    };
    for (const Kind& kind : kinds) {
        for (const Failure& failure : failures) {
            SCOPED_TRACE(std::string(kind.name) + ", " + failure.what);
            testing::MemoryFileSystem files;
            files.addFile("C:\\BBS\\TOP", "last week's bulletin");
            testing::ScriptedClock clock({{1995, 12, 21}});
            // Armed only once the old bulletin is in place, so the fault is left for the write
            // under test.
            failure.arm(files);

            const std::optional<RunError> error = testing::raisedBy(
                [&] { kind.write(directory, "TOP", "Top", "  ", sampleTopTen(), files, clock); });

            // Must stop the test here when nothing was raised, as the next lines read the error
            // through the optional.
            ASSERT_TRUE(error.has_value());
            EXPECT_EQ(error->number(), failure.number);
            EXPECT_EQ(error->operation(), failure.operation);
            EXPECT_EQ(files.fileBytes("C:\\BBS\\TOP"), "last week's bulletin");
            // The old bulletin is the sole path left, so a partly written file under another name
            // would fail here.
            EXPECT_EQ(files.paths(), std::vector<std::string>{"C:\\BBS\\TOP"});
            EXPECT_EQ(files.pendingOutputs(), 0);
        }
    }
}

}  // namespace
}  // namespace bramwick
