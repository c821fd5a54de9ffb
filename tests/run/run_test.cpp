// Whole runs over the in-memory platform: what each failure leaves behind, and
// how the run's ending treats the terminal and the break key.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "run/board.hpp"

namespace bramwick::testing {
namespace {

constexpr std::size_t ansiLength = 22;   // lines
constexpr std::size_t plainLength = 23;  // lines

std::size_t lineCount(const std::string& bytes) {
    std::size_t lines = 0;
    for (std::size_t at = bytes.find("\r\n"); at != std::string::npos;
         at = bytes.find("\r\n", at + 2)) {
        ++lines;
    }
    return lines;
}

TEST(Run, SucceedsWithBothBulletinsAndTheTerminalPutBack) {
    Board board;

    EXPECT_EQ(board.run(), 0);

    EXPECT_EQ(lineCount(board.file(ansiPath)), ansiLength);
    EXPECT_EQ(lineCount(board.file(plainPath)), plainLength);
    EXPECT_NE(board.file(plainPath).find("GAME.ZIP"), std::string::npos);
    EXPECT_EQ(board.terminal.written, "Processing Callers.log\r\n..");
    EXPECT_EQ(board.breakKey.calls, (std::vector<std::string>{"switchOff", "restore"}));
    EXPECT_EQ(board.files.openFiles(), 0);
    EXPECT_EQ(board.files.pendingOutputs(), 0);
}

// Each failure ends the run at once: the bulletin being written keeps what it
// held, the ones written before stay complete, nothing is left open.
TEST(Run, FailureLeavesEveryFileWhole) {
    struct Case {
        const char* name;
        void (*arrange)(MemoryFileSystem&);
        std::string report;
        int status;
        bool ansiWritten;
    };
    const Case cases[] = {
        {"log read fails", [](MemoryFileSystem& f) { f.failRead(2, ErrorNumber::DeviceIoError); },
         "\r\nDevice I/O error in module BRAMWICK at address 0006:0002\r\n", 57, false},
        {"log with LF line ends alone",
         [](MemoryFileSystem& f) {
             f.addFile(logPath, "Downloaded    D:\\UP\\GAME.ZIP at 08:13:02\n");
         },
         "\r\nInput past end of file in module BRAMWICK at address 0006:0004\r\n", 62, false},
        {"ANSI write fails", [](MemoryFileSystem& f) { f.failWrite(1, ErrorNumber::DiskFull); },
         "\r\nDisk full in module BRAMWICK at address 0008:0012\r\n", 61, false},
        {"ANSI replace fails",
         [](MemoryFileSystem& f) { f.failCommit(1, ErrorNumber::PathFileAccessError); },
         "\r\nPath/File access error in module BRAMWICK at address 0008:0014\r\n", 75, false},
        {"plain write fails", [](MemoryFileSystem& f) { f.failWrite(2, ErrorNumber::DiskFull); },
         "\r\nDisk full in module BRAMWICK at address 000A:0012\r\n", 61, true},
        {"plain replace fails",
         [](MemoryFileSystem& f) { f.failCommit(2, ErrorNumber::PermissionDenied); },
         "\r\nPermission denied in module BRAMWICK at address 000A:0014\r\n", 70, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Board board;
        c.arrange(board.files);

        EXPECT_EQ(board.run(), c.status);

        const std::string& out = board.terminal.written;
        EXPECT_EQ(out.substr(out.size() - std::min(out.size(), c.report.size())), c.report);
        if (c.ansiWritten) {
            EXPECT_EQ(lineCount(board.file(ansiPath)), ansiLength);
        } else {
            EXPECT_EQ(board.file(ansiPath), oldAnsi);
        }
        EXPECT_EQ(board.file(plainPath), oldPlain);
        EXPECT_EQ(board.files.openFiles(), 0);
        EXPECT_EQ(board.files.pendingOutputs(), 0);
        EXPECT_EQ(board.breakKey.calls, (std::vector<std::string>{"switchOff", "restore"}));
        EXPECT_TRUE(board.terminal.calls.empty() || board.terminal.calls.back() == "leaveRunMode");
    }
}

TEST(Run, PromptsForAKeyOnlyWhenBothEndsAreTheTerminal) {
    struct Case {
        bool input;
        bool output;
        bool prompts;
    };
    for (const Case c : {Case{true, true, true}, Case{false, true, false}, Case{true, false, false},
                         Case{false, false, false}}) {
        Board board;
        board.terminal.facts.inputIsTerminal = c.input;
        board.terminal.facts.outputIsTerminal = c.output;
        board.files.addFile(settingsPath, "too short\r\n");

        EXPECT_EQ(board.run(), 62);

        const std::vector<std::string> prompt{"pauseBriefly", "discardTypedAhead", "waitForKey"};
        const auto& calls = board.terminal.calls;
        const bool prompted =
            std::search(calls.begin(), calls.end(), prompt.begin(), prompt.end()) != calls.end();
        EXPECT_EQ(prompted, c.prompts) << c.input << c.output;
        EXPECT_EQ(
            board.terminal.written.find("Hit any key to return to system") != std::string::npos,
            c.prompts);
    }
}

// The line on standard error lands in the display where standard error is
// the screen's terminal: it waits until the key is pressed and the terminal
// is given back (the cursor shown, the modes restored). Standard error
// elsewhere gets it at once, after the report and before the prompt. The
// report, the prompt and the line are the same either way.
TEST(Run, TheLineOnTheScreensTerminalWaitsUntilTheTerminalIsGivenBack) {
    std::string reportShown;
    std::string lineWritten;
    for (const bool errorIsScreen : {false, true}) {
        SCOPED_TRACE(errorIsScreen ? "standard error on the screen" : "standard error apart");
        Board board;
        board.terminal = FakeTerminal::interactive();
        board.terminal.facts.errorIsTheScreen = errorIsScreen;
        board.files.failRead(2, ErrorNumber::DeviceIoError);

        EXPECT_EQ(board.run(), 57);

        const std::vector<std::string>& calls = board.terminal.calls;
        const auto at = [&](const char* call) {
            return std::find(calls.begin(), calls.end(), call) - calls.begin();
        };
        ASSERT_EQ(std::count(calls.begin(), calls.end(), "writeError"), 1) << calls.size();
        if (errorIsScreen) {
            EXPECT_EQ(calls.back(), "writeError");
            EXPECT_GT(at("writeError"), at("leaveRunMode"));
        } else {
            EXPECT_LT(at("writeError"), at("pauseBriefly"));
            EXPECT_EQ(calls.back(), "leaveRunMode");
        }
        EXPECT_LT(at("waitForKey"), at("leaveRunMode"));
        EXPECT_EQ(board.terminal.errors.rfind("bramwick: ", 0), 0u) << board.terminal.errors;
        EXPECT_TRUE(board.terminal.errors.ends_with(": Device I/O error\n"))
            << board.terminal.errors;
        // The screen drawn: its bytes, the report's and the prompt's among them.
        const std::string& written = board.terminal.written;
        EXPECT_NE(written.find("Device"), std::string::npos) << written;
        EXPECT_NE(written.find("Hit"), std::string::npos) << written;
        if (errorIsScreen) {
            EXPECT_EQ(written, reportShown) << "the screen is not the same";
            EXPECT_EQ(board.terminal.errors, lineWritten);
        }
        reportShown = written;
        lineWritten = board.terminal.errors;
    }
}

}  // namespace
}  // namespace bramwick::testing
