// The program on a real terminal (tmux, 80x25): what the screen shows after a
// failure, the key prompt, and the terminal left as it was found.

#include <signal.h>

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "e2e/binary_in_tmux.hpp"
#include "e2e/fifo_writer.hpp"
#include "e2e/pane_checks.hpp"
#include "support/sgr_parameters.hpp"
#include "support/temp_folder.hpp"

namespace bramwick::testing {
namespace {

using namespace std::chrono_literals;

// The script's own line, which the run's clear must take away. The handler
// keeps Ctrl-C from ending the script itself; the program starts with the
// default disposition all the same.
const std::string shellBeforeRun = "trap : INT\nprintf 'left by the shell\\n'\n";

// Long enough for the prompt's pause and its discarding of typed keys to
// have passed.
constexpr auto settle = 500ms;

// "XXXX:XXXX" in capital hexadecimal digits.
bool isLocation(std::string_view text) {
    if (text.size() != 9 || text[4] != ':') {
        return false;
    }
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (i != 4 && !((c >= '0' && c <= '9') || (c >= 'A' && c <= 'F'))) {
            return false;
        }
    }
    return true;
}

bool promptShown(const TmuxSession& pane) {
    return row(pane, 4) == promptText;
}

TEST(Screen, MissingSettingsShowTheReportOnTheClearedScreenAndWait) {
    TempFolder board;
    BinaryInTmux run(board.path(), shellBeforeRun);
    const TmuxSession& pane = run.pane();
    ASSERT_TRUE(TmuxSession::waitUntil([&] { return promptShown(pane); })) << row(pane, 4);

    const std::vector<std::string> rows = pane.screen();
    ASSERT_EQ(rows.size(), 25u);
    const std::string_view reportStart = "File not found in module BRAMWICK at address ";
    EXPECT_EQ(rows[1].substr(0, reportStart.size()), reportStart);
    EXPECT_TRUE(isLocation(std::string_view(rows[1]).substr(reportStart.size()))) << rows[1];
    for (int number : {1, 3, 5, 25}) {
        EXPECT_EQ(rows[number - 1], "") << "row " << number;
    }
    EXPECT_FALSE(pane.waitForText("left by the shell", 0ms));
    // No colour was set before the failure: the colours of the run's start.
    const auto colours = sgrParametersBefore(pane.rowWithColours(2), "File");
    EXPECT_TRUE(holdsParameter(colours, "37")) << pane.rowWithColours(2);
    EXPECT_TRUE(holdsParameter(colours, "40")) << pane.rowWithColours(2);
    EXPECT_FALSE(pane.cursor().visible);

    std::this_thread::sleep_for(settle);
    EXPECT_TRUE(run.running());

    pane.sendKeys({"x"});
    EXPECT_EQ(run.waitForExit(), 53);
    // The terminal given back, the line on standard error follows the prompt.
    expectLineBelowThePrompt(pane,
                             "bramwick: " + std::filesystem::canonical(board.path()).string() +
                                 "/bramwick.cfg: File not found (No such file or directory)");
    EXPECT_EQ(row(pane, 4), promptText);  // the screen stays as the run left it
    EXPECT_EQ(row(pane, 5).rfind("bramwick: ", 0), 0u) << row(pane, 5);
    expectTerminalAsFound(run);
}

TEST(Screen, KeysTypedDuringTheRunAreNeitherShownNorTakenForTheKey) {
    TempFolder board;
    // The run stops in reading its settings until the test sends them.
    FifoWriter settings(board.path() / "bramwick.cfg");
    BinaryInTmux run(board.path(), shellBeforeRun);
    const TmuxSession& pane = run.pane();
    ASSERT_TRUE(TmuxSession::waitUntil(
        [&] { return run.running() && !pane.waitForText("left by the shell", 0ms); }));

    pane.sendKeys({"q", "C-c", "Enter"});
    std::this_thread::sleep_for(200ms);
    EXPECT_EQ(pane.screen(), std::vector<std::string>(25, "")) << "typed keys were echoed";

    ASSERT_TRUE(settings.write("\r\n\r\nA\r\nB\r\n\r\nTitle\r\n"));
    settings.close();
    ASSERT_TRUE(TmuxSession::waitUntil([&] { return promptShown(pane); })) << row(pane, 4);
    EXPECT_EQ(row(pane, 2).substr(0, 23), "Input past end of file ");
    std::this_thread::sleep_for(settle);
    EXPECT_TRUE(run.running()) << "a key typed ahead ended the wait";

    pane.sendKeys({"Up"});  // an arrow key: several bytes, one key
    EXPECT_EQ(run.waitForExit(), 62);
    expectTerminalAsFound(run);
}

TEST(Screen, CtrlCAtThePromptDoesNothing) {
    TempFolder board;
    BinaryInTmux run(board.path(), shellBeforeRun);
    const TmuxSession& pane = run.pane();
    ASSERT_TRUE(TmuxSession::waitUntil([&] { return promptShown(pane); })) << row(pane, 4);
    std::this_thread::sleep_for(settle);

    pane.sendKeys({"C-c"});
    std::this_thread::sleep_for(settle);
    EXPECT_TRUE(run.running());

    pane.sendKeys({"Space"});
    EXPECT_EQ(run.waitForExit(), 53);
    expectTerminalAsFound(run);
}

class ScreenSignal : public ::testing::TestWithParam<int> {};

TEST_P(ScreenSignal, AtThePromptLeavesTheTerminalAsFound) {
    TempFolder board;
    BinaryInTmux run(board.path(), shellBeforeRun);
    ASSERT_TRUE(TmuxSession::waitUntil([&] { return promptShown(run.pane()); }));
    std::this_thread::sleep_for(settle);

    ASSERT_EQ(kill(run.pid(), GetParam()), 0);
    EXPECT_EQ(run.waitForExit(), 128 + GetParam());
    expectTerminalAsFound(run);
}

INSTANTIATE_TEST_SUITE_P(Signals, ScreenSignal, ::testing::Values(SIGTERM, SIGHUP, SIGQUIT),
                         [](const auto& info) { return std::string(strsignal(info.param)); });

TEST(Screen, ProgressTextIsBrightGreen) {
    TempFolder board;
    board.write("bramwick.cfg", boardSettings());
    // Keeps the scan waiting for its log, with the progress text on the screen.
    const FifoWriter log(board.path() / "callers.log");
    BinaryInTmux run(board.path(), shellBeforeRun);
    const TmuxSession& pane = run.pane();
    ASSERT_TRUE(TmuxSession::waitUntil([&] { return row(pane, 1) == "Processing Callers.log"; }))
        << row(pane, 1);

    const auto colours = sgrParametersBefore(pane.rowWithColours(1), "Processing");
    EXPECT_TRUE(holdsParameter(colours, "92")) << pane.rowWithColours(1);
    EXPECT_TRUE(holdsParameter(colours, "40")) << pane.rowWithColours(1);
}

// Short of TERM=dumb, no variable changes the screen: a terminal that the
// terminal database gives no colours (vt100) gets the same light green, and
// the size is the terminal's own, not COLUMNS or LINES.
TEST(Screen, OnlyADumbTermChangesTheScreen) {
    for (const char* variables :
         {"export TERM=vt100 COLUMNS=40 LINES=10\n", "export TERM=linux\n"}) {
        SCOPED_TRACE(variables);
        TempFolder board;
        board.write("bramwick.cfg", boardSettings("NOSUCH\\"));
        board.write("callers.log", downloads(100));
        BinaryInTmux run(board.path(), shellBeforeRun + variables);
        const TmuxSession& pane = run.pane();
        ASSERT_TRUE(pane.waitForText(promptText));

        EXPECT_EQ(row(pane, 1), "Processing Callers.log");
        const auto colours = sgrParametersBefore(pane.rowWithColours(1), "Processing");
        EXPECT_TRUE(holdsParameter(colours, "92")) << pane.rowWithColours(1);
        EXPECT_EQ(row(pane, 2), std::string(80, '.'));
        EXPECT_EQ(row(pane, 3), std::string(20, '.'));
        pressKeyAtPrompt(pane);
        EXPECT_EQ(run.waitForExit(), 76);
        expectTerminalAsFound(run);
    }
}

}  // namespace
}  // namespace bramwick::testing
