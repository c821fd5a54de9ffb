// What the built program does for each kind of command line, one case each:
// a run among ignored words, a listing run, the usage and the version, a
// refusal, and the folders of -C. The edges of each are the unit tests'.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "e2e/binary_run.hpp"
#include "e2e/text_lines.hpp"
#include "support/temp_folder.hpp"

namespace bramwick::testing {
namespace {

constexpr const char* oldBulletin = "an earlier bulletin\r\n";

// A board on which a run succeeds and replaces both bulletins, in `folder`
// of the temporary folder; its log has one download of `name`.
void writeBoard(const TempFolder& board, const std::filesystem::path& folder = {},
                const std::string& name = "GAME.ZIP") {
    board.write(folder / "bramwick.cfg", "\r\n\r\nTOPTEN.ANS\r\nTOPTEN.TXT\r\n\r\nTitle\r\n\r\n");
    board.write(folder / "callers.log", "Downloaded    D:\\UP\\" + name + " at 08:13:02\r\n");
    board.write(folder / "TOPTEN.ANS", oldBulletin);
    board.write(folder / "TOPTEN.TXT", oldBulletin);
}

// A node number from an event, a DOS switch, anything after "--": the run
// goes on as it does without them.
TEST(CommandLine, WordsAndDosSwitchesAreIgnored) {
    TempFolder board;
    writeBoard(board);

    const BinaryResult result =
        runBinary(board.path(), {"7", "/N", "callers.log", "--", "-x", "--list"});

    EXPECT_EQ(result.exitStatus, 0);
    EXPECT_EQ(result.standardOutput, "Processing Callers.log\r\n.");
    EXPECT_EQ(result.standardError, "");
    EXPECT_NE(board.read("TOPTEN.ANS"), oldBulletin);
    EXPECT_NE(board.read("TOPTEN.TXT").find("GAME.ZIP"), std::string::npos);
}

TEST(CommandLine, ListAmongWordsListsAndTouchesNothing) {
    TempFolder board;
    writeBoard(board);
    const auto before = folderContents(board.path());

    const BinaryResult result = runBinary(board.path(), {"/N", "--list", "7"});

    EXPECT_EQ(result.exitStatus, 0);
    EXPECT_EQ(result.standardOutput, textLines("1\t1\tGAME.ZIP\n"));
    EXPECT_EQ(result.standardError, "");
    EXPECT_EQ(folderContents(board.path()), before);
}

TEST(CommandLine, HelpPrintsUsageWithoutRunning) {
    TempFolder empty;  // no bramwick.cfg: a run would fail

    const BinaryResult result = runBinary(empty.path(), {"--help"});

    EXPECT_EQ(result.exitStatus, 0);
    EXPECT_EQ(result.standardOutput, textLines(R"help(Usage: bramwick [-C DIR]... [--list] [-v]

Counts the downloads in a board's caller log and writes the TOP TEN FILES
DOWNLOADED bulletin twice: once with ANSI colours and once as plain text.
Its settings come from bramwick.cfg in the current directory, seven lines:

  1  folder of the caller log, with its closing backslash (C:\BBS\)
  2  folder of both bulletins, with its closing backslash
  3  file name of the ANSI bulletin
  4  file name of the plain bulletin
  5  (not used)
  6  title line of both bulletins; quote it to keep spaces or commas
  7  (not used)

It reads <line 1>callers.log and writes <line 2><line 3> and <line 2><line 4>.
A drive letter X: is the folder that dosdevices/x: in the current directory
leads to; letter case in paths is ignored where the name is unambiguous.

Exit status: 0 after success; after a failure, the error number of the
one-line report (53 File not found, 62 Input past end of file, 61 Disk full...);
2 for an unknown option or a folder that -C cannot enter.

  -C DIR          work in the folder DIR, as if started there; also -CDIR and
                  --directory=DIR. Several go in turn, each from the one before
  --list          the dry run: read bramwick.cfg and the caller log as a run
                  does, write no file, and print the whole ranking in the
                  bulletins' order, one line a name: rank, count, name,
                  tab-separated
  -v, --verbose   after the run, one line on standard error: the download
                  entries counted, those without a file name, the different
                  names, and the bulletins written (or the rows listed)
  --help, -h, /?  show this text
  --version       show the version and the license
  --              end of the options: what follows is ignored

Other words (a node number) and DOS switches other than /? are ignored. Any
other argument that begins with '-', a lone '-' too, is refused: nothing runs.

The whole manual: man bramwick (on Windows, bramwick.txt beside bramwick.exe).
)help"));
    EXPECT_EQ(result.standardError, "");
    EXPECT_TRUE(folderContents(empty.path()).empty());
}

TEST(CommandLine, VersionPrintsTheVersionCopyrightAndLicense) {
    TempFolder empty;

    const BinaryResult result = runBinary(empty.path(), {"--version"});

    EXPECT_EQ(result.exitStatus, 0);
    EXPECT_EQ(result.standardOutput,
              textLines("bramwick " BRAMWICK_VERSION "\n"
                        "Copyright (C) 2026 the bramwick developers\n"
                        "License: MIT <https://opensource.org/licenses/MIT>\n"
                        "This is free software: you are free to change and redistribute it.\n"
                        "There is NO WARRANTY, to the extent permitted by law.\n"));
    EXPECT_EQ(result.standardError, "");
}

// A mistyped option, or a -C without its folder, stops it before it reads
// or writes a file, beside --help or --list too: it never runs the job.
TEST(CommandLine, RefusalsTouchNothing) {
    struct Case {
        std::vector<std::string> arguments;
        std::string error;
    };
    const Case cases[] = {
        {{"--help", "--dry-run"}, "bramwick: unknown option '--dry-run'; try 'bramwick --help'"},
        {{"--list", "-C"}, "bramwick: option '-C' needs a folder; try 'bramwick --help'"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments.back());
        TempFolder board;
        writeBoard(board);
        const auto before = folderContents(board.path());

        const BinaryResult result = runBinary(board.path(), c.arguments);

        EXPECT_EQ(result.exitStatus, 2);
        EXPECT_EQ(result.standardOutput, "");
        EXPECT_EQ(result.standardError, c.error + std::string(textLineEnd));
        EXPECT_EQ(folderContents(board.path()), before);
    }
}

// "-C night --directory=board" is the run started in night/board: the
// settings, the log and the bulletins there; the board of the folder it was
// started in stays as it was.
TEST(CommandLine, FoldersOfDashCAreEnteredInTurnBeforeAnythingIsRead) {
    TempFolder start;
    writeBoard(start, {}, "HOME.ZIP");
    writeBoard(start, "night/board");

    const BinaryResult listing = runBinary(start.path(), {"--list", "-Cnight", "-C", "board"});
    const BinaryResult run = runBinary(start.path(), {"-C", "night", "--directory=board"});

    EXPECT_EQ(listing.exitStatus, 0);
    EXPECT_EQ(listing.standardOutput, textLines("1\t1\tGAME.ZIP\n"));
    EXPECT_EQ(listing.standardError, "");
    EXPECT_EQ(run.exitStatus, 0);
    EXPECT_EQ(run.standardOutput, "Processing Callers.log\r\n.");
    EXPECT_EQ(run.standardError, "");
    EXPECT_NE(start.read("night/board/TOPTEN.TXT").find("GAME.ZIP"), std::string::npos);
    EXPECT_NE(start.read("night/board/TOPTEN.ANS"), oldBulletin);
    EXPECT_EQ(start.read("TOPTEN.ANS"), oldBulletin);
    EXPECT_EQ(start.read("TOPTEN.TXT"), oldBulletin);
}

// A folder it cannot enter ends it as a refused command line does, with the
// folder as given and the system's reason (POSIX's words here; Windows has
// words of its own, and only the line around them is compared there).
TEST(CommandLine, AFolderThatCannotBeEnteredIsReportedAndTouchesNothing) {
    struct Case {
        std::vector<std::string> arguments;
        std::string folder;
        std::string reason;
    };
    const Case cases[] = {
        {{"-C", "missing"}, "missing", "No such file or directory"},
        {{"--list", "--directory=missing"}, "missing", "No such file or directory"},
        {{"-C", "TOPTEN.ANS"}, "TOPTEN.ANS", "Not a directory"},
        // The second starts in the first: there is no night/night.
        {{"-C", "night", "-C", "night"}, "night", "No such file or directory"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments.back());
        TempFolder start;
        writeBoard(start);
        writeBoard(start, "night");
        const auto before = folderContents(start.path());

        const BinaryResult result = runBinary(start.path(), c.arguments);

        EXPECT_EQ(result.exitStatus, 2);
        EXPECT_EQ(result.standardOutput, "");
        const std::string line = "bramwick: cannot change to folder '" + c.folder + "': ";
#ifdef _WIN32
        EXPECT_EQ(result.standardError.substr(0, line.size()), line);
        EXPECT_GT(result.standardError.size(), line.size() + 1);
        EXPECT_EQ(std::count(result.standardError.begin(), result.standardError.end(), '\n'), 1);
        EXPECT_TRUE(result.standardError.ends_with(textLineEnd));
#else
        EXPECT_EQ(result.standardError, line + c.reason + "\n");
#endif
        EXPECT_EQ(folderContents(start.path()), before);
    }
}

}  // namespace
}  // namespace bramwick::testing
