// The line on standard error names paths with their control bytes escaped,
// as the listing escapes them, and their backslashes single: in memory the
// completed path is the DOS path itself, as a Windows path keeps its
// backslashes. Standard output keeps the report alone.

#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string>

#include "run/board.hpp"

namespace bramwick::testing {
namespace {

struct Named {
    const char* name;
    std::string logFolder;
    std::optional<std::string> log;  // none: no caller log there; else one in LF lines
    std::string errors;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of Named.
// A failing case is then shown by its name.
void PrintTo(const Named& c, std::ostream* out) {
    *out << c.name;
}

class FailureLineTest : public ::testing::TestWithParam<Named> {};

TEST_P(FailureLineTest, EscapesTheControlBytesOfItsPath) {
    const Named& c = GetParam();
    Board board;
    // The folder is joined to the file name as it stands, so each case's logFolder brings its own
    // closing backslash; the log added below is stored under that same joined path.
    board.files.addFile(settingsPath,
                        c.logFolder + "\r\nBULL\\\r\nTOP.ANS\r\nTOP.TXT\r\n\r\nT\r\n\r\n");
    // This decides which failure the run meets: without a log the open fails, and with one the LF
    // line ends make the scan run past the end of the file.
    if (c.log) {
        board.files.addFile(c.logFolder + "callers.log", *c.log);
    }
    const int status = board.run();

    EXPECT_EQ(board.terminal.errors, c.errors);
    // The status is the error's number, and the report below must tell of the same failure: 62
    // goes with 0006:0004, a field read in step 6, and 53 with 0006:0001, an open in that step.
    EXPECT_EQ(status, c.log ? 62 : 53);
    EXPECT_TRUE(board.terminal.written.ends_with(
        c.log ? "\r\nInput past end of file in module BRAMWICK at address 0006:0004\r\n"
              : "\r\nFile not found in module BRAMWICK at address 0006:0001\r\n"))
        << board.terminal.written;
}

// Doubled backslashes are only C++ spelling, but an escaped control byte is several characters in
// the output: the one byte 1B comes out as the four characters \x1B, and a tab as \t. In a
// literal, \x takes in every hex digit after it, so \x7F may be followed by S but not directly by
// a letter from A to F. The case names become test names, so they must be unique and hold no
// spaces.
INSTANTIATE_TEST_SUITE_P(
    Paths, FailureLineTest,
    ::testing::Values(
        Named{"TerminalControls", "C:\\BBS\\\x1B]0;owned\x07\x1B[2J\\", std::nullopt,
              "bramwick: C:\\BBS\\\\x1B]0;owned\\x07\\x1B[2J\\callers.log: File not found\n"},
        Named{"TabAndDel", "C:\\B\tB\x7FS\\", std::nullopt,
              "bramwick: C:\\B\\tB\\x7FS\\callers.log: File not found\n"},
        Named{"LogWithLineFeedsAlone", "C:\\\x1B[2J\\",
              "Downloaded    D:\\UP\\GAME.ZIP at 08:13:02\n",
              "bramwick: C:\\\\x1B[2J\\callers.log: Input past end of file (its lines end in LF "
              "alone; DOS line ends, CR LF, are needed: unix2dos converts it)\n"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace bramwick::testing
