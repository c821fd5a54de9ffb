// The arguments the program answers instead of running, the options it
// refuses without touching a file, and the words it ignores.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "e2e/binary_run.hpp"
#include "support/temp_folder.hpp"

namespace bramwick::testing {
namespace {

constexpr const char* oldBulletin = "an earlier bulletin\r\n";

// A board on which a run succeeds and replaces both bulletins.
void writeBoard(const TempFolder& board) {
    board.write("bramwick.cfg", "\r\n\r\nTOPTEN.ANS\r\nTOPTEN.TXT\r\n\r\nTitle\r\n\r\n");
    board.write("callers.log", "Downloaded    D:\\UP\\GAME.ZIP at 08:13:02\r\n");
    board.write("TOPTEN.ANS", oldBulletin);
    board.write("TOPTEN.TXT", oldBulletin);
}

TEST(CommandLine, HelpPrintsUsageWithoutRunning) {
    for (const char* argument : {"--help", "-h", "/?"}) {
        TempFolder empty;  // no bramwick.cfg: a run would fail
        const BinaryResult result = runBinary(empty.path(), {argument});
        EXPECT_EQ(result.exitStatus, 0) << argument;
        EXPECT_EQ(result.standardOutput.rfind("Usage: bramwick [--list]\n", 0), 0u) << argument;
        EXPECT_NE(result.standardOutput.find("bramwick.cfg"), std::string::npos) << argument;
        EXPECT_NE(result.standardOutput.find("Exit status"), std::string::npos) << argument;
        EXPECT_NE(result.standardOutput.find("  --list "), std::string::npos) << argument;
        EXPECT_EQ(result.standardError, "") << argument;
    }
}

TEST(CommandLine, VersionPrintsOneLine) {
    TempFolder empty;
    const BinaryResult result = runBinary(empty.path(), {"--version"});
    EXPECT_EQ(result.exitStatus, 0);
    EXPECT_EQ(result.standardOutput.rfind("bramwick ", 0), 0u);
    EXPECT_EQ(result.standardOutput.find('\n'), result.standardOutput.size() - 1);
}

// An option it does not know stops it before it reads or writes a file,
// wherever the option stands: a mistyped option never runs the job.
TEST(CommandLine, UnknownOptionsAreRefusedAndTouchNothing) {
    struct Case {
        std::vector<std::string> arguments;
        std::string named;
    };
    const Case cases[] = {
        {{"--dry-run"}, "--dry-run"},       {{"-V"}, "-V"},
        {{"--bogus"}, "--bogus"},           {{"--bogus", "--help"}, "--bogus"},
        {{"--help", "--bogus"}, "--bogus"}, {{"7", "-"}, "-"},
        {{"--list", "--lsit"}, "--lsit"},   {{"-x", "--", "-y"}, "-x"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.named);
        TempFolder board;
        writeBoard(board);
        const auto before = folderContents(board.path());

        const BinaryResult result = runBinary(board.path(), c.arguments);

        EXPECT_EQ(result.exitStatus, 2);
        EXPECT_EQ(result.standardOutput, "");
        EXPECT_EQ(result.standardError,
                  "bramwick: unknown option '" + c.named + "'; try 'bramwick --help'\n");
        EXPECT_EQ(folderContents(board.path()), before);
    }
}

// A node number from an event, a DOS switch, anything after "--": the run
// goes on as it always did.
TEST(CommandLine, WordsAndDosSwitchesAreIgnored) {
    for (const std::vector<std::string>& arguments :
         {std::vector<std::string>{"7"}, {"/N", "7"}, {"callers.log"}, {"--", "-x", "--list"}}) {
        SCOPED_TRACE(arguments.back());
        TempFolder board;
        writeBoard(board);

        const BinaryResult result = runBinary(board.path(), arguments);

        EXPECT_EQ(result.exitStatus, 0);
        EXPECT_EQ(result.standardOutput, "Processing Callers.log\r\n.");
        EXPECT_EQ(result.standardError, "");
        EXPECT_NE(board.read("TOPTEN.ANS"), oldBulletin);
        EXPECT_NE(board.read("TOPTEN.TXT").find("GAME.ZIP"), std::string::npos);
    }
    TempFolder empty;
    const BinaryResult result = runBinary(empty.path(), {"callers.log", "/X"});
    EXPECT_EQ(result.standardOutput,
              "\r\nFile not found in module BRAMWICK at address 0003:0001\r\n");
    EXPECT_EQ(result.exitStatus, 53);
}

}  // namespace
}  // namespace bramwick::testing
