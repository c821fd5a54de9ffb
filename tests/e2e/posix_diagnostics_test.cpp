// The line on standard error after a failure: the file as the program
// completed its path, the message and the system's own reason; paths joined
// past the string limit.
// Standard output keeps the report alone, byte for byte.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "e2e/binary_in_tmux.hpp"
#include "e2e/binary_run.hpp"
#include "e2e/instrumented_runs.hpp"
#include "e2e/pane_checks.hpp"
#include "support/temp_folder.hpp"

namespace bramwick::testing {
namespace {

std::string settings(const std::string& logDirectory, const std::string& bulletinDirectory = "",
                     const std::string& ansi = "TOPTEN.ANS") {
    return logDirectory + "\r\n" + bulletinDirectory + "\r\n" + ansi +
           "\r\nTOPTEN.TXT\r\n\r\nTitle\r\n\r\n";
}

constexpr const char* progress = "Processing Callers.log\r\n";
constexpr const char* download = "Downloaded    D:\\UP\\GAME.ZIP at 08:13:02\r\n";
constexpr const char* oldBulletin = "an earlier bulletin\r\n";

std::string report(const std::string& message, const std::string& address) {
    return "\r\n" + message + " in module BRAMWICK at address " + address + "\r\n";
}

// What the line adds for a folder line of bramwick.cfg without its separator,
// and for a byte-order mark before line 1.
std::string folderHint(int line) {
    return "line " + std::to_string(line) +
           " of bramwick.cfg names a folder and needs its closing \\ or /";
}
const std::string byteOrderMarkHint =
    "bramwick.cfg begins with a UTF-8 byte-order mark, read as part of line 1: save it without one";

struct Failure {
    const char* name;
    std::string settings;  // empty: no bramwick.cfg
    std::string output;
    // After "bramwick: <board folder>", or after "bramwick: " where it
    // starts with no slash.
    std::string error;
    int exitStatus;
};

void PrintTo(const Failure& c, std::ostream* out) {
    *out << c.name;
}

class FailureLineTest : public ::testing::TestWithParam<Failure> {};

TEST_P(FailureLineTest, NamesTheFileAndTheReason) {
    const Failure& c = GetParam();
    TempFolder board;
    if (!c.settings.empty()) {
        board.write("bramwick.cfg", c.settings);
    }
    board.write("LOGS/callers.log", download);
    board.write("TOPTEN.ANS", oldBulletin);
    board.write("TOPTEN.TXT", oldBulletin);
    const auto before = folderContents(board.path());

    const BinaryResult result = runBinary(board.path());

    EXPECT_EQ(result.standardOutput, c.output);
    const std::string folder = std::filesystem::canonical(board.path()).string();
    EXPECT_EQ(result.standardError,
              "bramwick: " + (c.error.starts_with("/") ? folder + c.error : c.error));
    EXPECT_EQ(result.exitStatus, c.exitStatus);
    EXPECT_EQ(folderContents(board.path()), before);
}

const std::string longFolder(32757, 'A');

INSTANTIATE_TEST_SUITE_P(
    Runs, FailureLineTest,
    ::testing::Values(
        Failure{"NoSettings", "", report("File not found", "0003:0001"),
                "/bramwick.cfg: File not found (No such file or directory)\n", 53},
        Failure{"SettingsWithLineFeedsAlone", "LOGS\\\nBULL\\\nA\nB\n\nTitle\n\n",
                report("Input past end of file", "0003:0004"),
                "/bramwick.cfg: Input past end of file (its lines end in LF alone; DOS line ends, "
                "CR LF, are needed)\n",
                62},
        Failure{
            "LogFolderWithoutItsBackslash", settings("LOGS"),
            progress + report("File not found", "0006:0001"),
            "/LOGScallers.log: File not found (No such file or directory; " + folderHint(1) + ")\n",
            53},
        Failure{"LogFolderThatNamesTheLog", settings("LOGS\\callers.log"),
                progress + report("Bad file name", "0006:0001"),
                "/LOGS/callers.logcallers.log: Bad file name (" + folderHint(1) + ")\n", 64},
        // Notepad's: invisible in the path, so the line says it is there.
        Failure{"SettingsWithAByteOrderMark", settings("\xEF\xBB\xBFLOGS\\"),
                progress + report("Path not found", "0006:0001"),
                "/\xEF\xBB\xBFLOGS/callers.log: Path not found (No such file or directory; " +
                    byteOrderMarkHint + ")\n",
                76},
        Failure{"ByteOrderMarkBeforeAnEmptyLogFolder", settings("\xEF\xBB\xBF"),
                progress + report("File not found", "0006:0001"),
                "/\xEF\xBB\xBF"
                "callers.log: File not found (No such file or directory; " +
                    byteOrderMarkHint + ")\n",
                53},
        Failure{"MissingLogFolder", settings("NOSUCH\\"),
                progress + report("Path not found", "0006:0001"),
                "/NOSUCH/callers.log: Path not found (No such file or directory)\n", 76},
        Failure{"DriveWithoutItsEntry", settings("Q:\\LOGS\\"),
                progress + report("Device unavailable", "0006:0001"),
                "/dosdevices/q:/LOGS/callers.log: Device unavailable (drive Q: has no "
                "dosdevices/q: in the current directory)\n",
                68},
        Failure{"MissingBulletinFolder", settings("LOGS\\", "NOSUCH\\"),
                progress + std::string(".") + report("Path not found", "0008:0011"),
                "/NOSUCH/TOPTEN.ANS: Path not found (No such file or directory)\n", 76},
        Failure{"BulletinFolderWithoutItsBackslash", settings("LOGS\\", "NOSUCH\\BULL"),
                progress + std::string(".") + report("Path not found", "0008:0011"),
                "/NOSUCH/BULLTOPTEN.ANS: Path not found (No such file or directory; " +
                    folderHint(2) + ")\n",
                76},
        // No DOS name holds them, and shown escaped they neither retitle nor
        // clear the terminal.
        Failure{"ControlBytesInTheLogFolder", settings("\x1B]0;owned\x07\x1B[2J\tLOGS\x7F\\"),
                progress + report("Bad file name", "0006:0001"),
                "/\\x1B]0;owned\\x07\\x1B[2J\\tLOGS\\x7F/callers.log: Bad file name\n", 64},
        Failure{"LogPathPastTheStringLimit", settings(longFolder),
                progress + report("Illegal function call", "0006:0022"),
                "reading the caller log: Illegal function call (a path of more than 32,767 "
                "bytes)\n",
                5},
        Failure{"BulletinPathPastTheStringLimit",
                settings("LOGS\\", std::string(32757, 'B'), "TOPTEN.ANS1"),
                progress + std::string(".") + report("Illegal function call", "0008:0022"),
                "writing the ANSI bulletin: Illegal function call (a path of more than 32,767 "
                "bytes)\n",
                5}),
    [](const auto& info) { return std::string(info.param.name); });

// One byte less is a path that may be joined: it fails as a path the system
// cannot take, a bad file name.
TEST(FailureLine, APathAtTheStringLimitIsABadName) {
    TempFolder board;
    board.write("bramwick.cfg", settings(std::string(32756, 'A')));

    const BinaryResult result = runBinary(board.path());

    EXPECT_EQ(result.standardOutput, progress + report("Bad file name", "0006:0001"));
    EXPECT_EQ(result.exitStatus, 64);
}

TEST(FailureLine, ASuccessfulRunWritesNothingToStandardError) {
    TempFolder board;
    board.write("bramwick.cfg", settings(""));
    board.write("callers.log", download);

    const BinaryResult result = runBinary(board.path());

    EXPECT_EQ(result.exitStatus, 0);
    EXPECT_EQ(result.standardOutput, std::string(progress) + ".");
    EXPECT_EQ(result.standardError, "");
}

// Standard error apart from the screen gets the line at once, before the
// prompt; the screen shows the report and the prompt alone, and keeps them.
TEST(FailureLine, GoesToAStandardErrorApartFromTheScreen) {
    TempFolder board;
    board.write("bramwick.cfg", settings("LOGS"));
    BinaryInTmux run(board.path(), "exec 2>errors\n");
    ASSERT_TRUE(run.pane().waitForText(promptText));
    EXPECT_EQ(row(run.pane(), 3), "File not found in module BRAMWICK at address 0006:0001");
    EXPECT_EQ(row(run.pane(), 4), "");
    const std::string line = "bramwick: " + std::filesystem::canonical(board.path()).string() +
                             "/LOGScallers.log: File not found (No such file or directory; " +
                             folderHint(1) + ")\n";
    const auto errors = [&] {
        std::ifstream file(board.path() / "errors", std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(file), {});
    };
    EXPECT_EQ(errors(), line) << "not written before the prompt";
    pressKeyAtPrompt(run.pane());
    EXPECT_EQ(run.waitForExit(), 53);
    expectTerminalAsFound(run);
    EXPECT_EQ(errors(), line);
    EXPECT_EQ(row(run.pane(), 5), promptText);
    EXPECT_EQ(row(run.pane(), 6), "");
}

// A listing's lines are what it is run for: a standard output that takes
// none of them is a failure, not a success with nothing to show, and its
// report goes to standard error with the line.
TEST(FailureLine, AListingThatCannotBeWrittenFails) {
    TempFolder board;
    board.write("bramwick.cfg", settings(""));
    board.write("callers.log", download);

    const ChildResult result =
        runChild({"sh", "-c", "exec \"$0\" --list >/dev/full", programPath().string()},
                 {.folder = board.path()});

    EXPECT_EQ(result.exitStatus, 61);
    EXPECT_EQ(result.standardError,
              "\r\nDisk full in module BRAMWICK at address 000C:0012\r\n"
              "bramwick: standard output: Disk full (No space left on device)\n");
}

// The usage and the version are all that was asked for: one that does not
// get out is told and fails, as a listing does, but with no report, since
// no run began.
TEST(FailureLine, AUsageOrVersionThatCannotBeWrittenFails) {
    struct Case {
        const char* option;
        const char* redirection;
        int exitStatus;
        std::string error;
    };
    const Case cases[] = {
        {"--help", ">/dev/full", 61, "Disk full (No space left on device)"},
        {"--version", ">/dev/full", 61, "Disk full (No space left on device)"},
        {"--version", ">&-", 75, "Path/File access error (Bad file descriptor)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.option) + " " + c.redirection);
        if (std::string_view(c.redirection) == ">&-" && !preloadIsOurs()) {
            // valgrind opens its log on the lowest free descriptor: the
            // standard output that the case closed.
            continue;
        }
        TempFolder empty;

        const ChildResult result =
            runChild({"sh", "-c", std::string("exec \"$0\" ") + c.option + " " + c.redirection,
                      programPath().string()},
                     {.folder = empty.path()});

        EXPECT_EQ(result.exitStatus, c.exitStatus);
        EXPECT_EQ(result.standardError, "bramwick: standard output: " + c.error + "\n");
    }
}

}  // namespace
}  // namespace bramwick::testing
