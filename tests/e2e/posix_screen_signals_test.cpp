// Signals and keys that reach the program in the middle of a run on a real
// terminal (tmux): Ctrl-C changes nothing, Ctrl-Z gives the terminal back
// until the program is continued, a resized terminal is drawn afresh, and the
// signals that end the program leave the terminal as it was found.

#include <signal.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "e2e/binary_in_tmux.hpp"
#include "e2e/fifo_writer.hpp"
#include "e2e/pane_checks.hpp"
#include "e2e/screen_layout.hpp"
#include "support/temp_folder.hpp"

namespace bramwick::testing {
namespace {

using namespace std::chrono_literals;

constexpr const char* bulletinFolderMissing =
    "Path not found in module BRAMWICK at address 0008:0011";

// A board whose caller log the test hands over bit by bit (a FIFO), and whose
// bulletin folder does not exist: after its scan the run fails and waits at
// the prompt with its dots on the screen.
class HeldBoard {
  public:
    HeldBoard() : log_(board_.path() / "callers.log") {
        board_.write("bramwick.cfg", boardSettings("NOSUCH\\"));
    }

    const std::filesystem::path& path() const { return board_.path(); }

    // The dots of a burst reach the screen with the next one that comes after
    // a quiet spell; the pause makes the last entry such a one.
    bool giveShown(int count) {
        dots_ += count;
        const bool burst = log_.write(downloads(count - 1));
        std::this_thread::sleep_for(60ms);
        return burst && log_.write(downloads(1));
    }
    void endLog() { log_.close(); }
    int dots() const { return dots_; }

  private:
    TempFolder board_;
    FifoWriter log_;
    int dots_ = 0;
};

ScreenLayout failedAfterScan(int dots) {
    ScreenLayout layout = ScreenLayout::afterScan(80, 25, dots);
    layout.reportAndPrompt(bulletinFolderMissing);
    return layout;
}

bool showsLayout(const TmuxSession& pane, const std::vector<std::string>& rows) {
    return pane.screen() == rows;
}

// What a stop leaves: the cursor shown and no scroll region.
bool givenBack(const TmuxSession& pane) {
    return pane.cursor().visible && scrollRegion(pane) == "0 24";
}

// The display on the screen: the cursor hidden, the scrolling area set.
bool takenAgain(const TmuxSession& pane, const std::vector<std::string>& rows) {
    return showsLayout(pane, rows) && !pane.cursor().visible && scrollRegion(pane) == "0 23";
}

TEST(ScreenSignals, CtrlCDuringALongRunChangesNothing) {
    HeldBoard board;
    BinaryInTmux run(board.path(), "trap : INT\n");
    const TmuxSession& pane = run.pane();
    for (int burst = 0; burst < 5; ++burst) {
        ASSERT_TRUE(board.giveShown(700));
        pane.sendKeys({"C-c"});
    }
    board.endLog();

    const ScreenLayout expected = failedAfterScan(board.dots());
    ASSERT_TRUE(TmuxSession::waitUntil([&] { return showsLayout(pane, expected.screen()); }))
        << "no dot, no byte of the display may be lost";
    EXPECT_TRUE(run.running());
    pressKeyAtPrompt(pane);
    EXPECT_EQ(run.waitForExit(), 76);
    expectTerminalAsFound(run);
}

// Ctrl-Z: while stopped, the shell has the terminal as it was before the run;
// continued, the program draws its screen again and goes on.
TEST(ScreenSignals, CtrlZAtThePromptGivesTheTerminalBackUntilContinued) {
    HeldBoard board;
    BinaryInTmux run(board.path());
    const TmuxSession& pane = run.pane();
    ASSERT_TRUE(board.giveShown(100));
    board.endLog();
    const ScreenLayout expected = failedAfterScan(100);
    ASSERT_TRUE(TmuxSession::waitUntil([&] { return showsLayout(pane, expected.screen()); }));

    pane.sendKeys({"C-z"});
    const std::optional<std::string> stoppedModes = run.waitUntilStopped();
    ASSERT_TRUE(stoppedModes.has_value());
    EXPECT_EQ(*stoppedModes, run.modesBefore());
    EXPECT_TRUE(TmuxSession::waitUntil([&] { return givenBack(pane); }));

    run.continueInForeground();
    EXPECT_TRUE(TmuxSession::waitUntil([&] { return takenAgain(pane, expected.screen()); }))
        << "the screen is not drawn again";
    std::this_thread::sleep_for(200ms);
    EXPECT_TRUE(run.running()) << "the continue was taken for the key";

    pressKeyAtPrompt(pane);
    EXPECT_EQ(run.waitForExit(), 76);
    expectTerminalAsFound(run);
}

TEST(ScreenSignals, CtrlZDuringTheScanLeavesTheScreenWhole) {
    HeldBoard board;
    BinaryInTmux run(board.path());
    const TmuxSession& pane = run.pane();
    ASSERT_TRUE(board.giveShown(1000));
    ASSERT_TRUE(pane.waitForText("...."));

    pane.sendKeys({"C-z"});
    const std::optional<std::string> stoppedModes = run.waitUntilStopped();
    ASSERT_TRUE(stoppedModes.has_value());
    EXPECT_EQ(*stoppedModes, run.modesBefore());
    EXPECT_TRUE(TmuxSession::waitUntil([&] { return givenBack(pane); }));

    run.continueInForeground();
    ASSERT_TRUE(board.giveShown(1500));
    board.endLog();
    const ScreenLayout expected = failedAfterScan(board.dots());
    EXPECT_TRUE(TmuxSession::waitUntil([&] { return takenAgain(pane, expected.screen()); }))
        << "what the stop left on the screen stays";
    pressKeyAtPrompt(pane);
    EXPECT_EQ(run.waitForExit(), 76);
    expectTerminalAsFound(run);
}

struct Resize {
    const char* name;
    bool duringTheScan;  // else at the prompt
    int columns;
    int rows;
};

void PrintTo(const Resize& resize, std::ostream* out) {
    *out << resize.name;
}

class ScreenResize : public ::testing::TestWithParam<Resize> {};

// The display keeps the size that the terminal had at the start; a terminal
// resized in the middle shows it again as far as it fits.
TEST_P(ScreenResize, DrawsTheScreenAgain) {
    const Resize& resize = GetParam();
    HeldBoard board;
    BinaryInTmux run(board.path());
    const TmuxSession& pane = run.pane();
    ASSERT_TRUE(board.giveShown(1000));
    if (resize.duringTheScan) {
        pane.resize(resize.columns, resize.rows);
        ASSERT_TRUE(board.giveShown(1000));
    }
    board.endLog();
    ASSERT_TRUE(pane.waitForText(promptText));
    if (!resize.duringTheScan) {
        pane.resize(resize.columns, resize.rows);
    }

    const ScreenLayout expected = failedAfterScan(board.dots());
    const std::vector<std::string> shown = expected.shownOn(resize.columns, resize.rows);
    // The scrolling area: every row but the last of the screen or of the
    // smaller terminal.
    const std::string region = resize.rows >= 25 ? "0 23" : "0 " + std::to_string(resize.rows - 2);
    EXPECT_TRUE(TmuxSession::waitUntil([&] {
        return showsLayout(pane, shown) && scrollRegion(pane) == region;
    })) << pane.display("#{pane_width}x#{pane_height}");
    EXPECT_EQ(pane.screen(), shown);
    EXPECT_EQ(scrollRegion(pane), region);
    EXPECT_FALSE(pane.cursor().visible);

    pressKeyAtPrompt(pane);
    EXPECT_EQ(run.waitForExit(), 76);
    expectTerminalAsFound(run);
    // The terminal given back, the line on standard error is the shell's to
    // scroll: below the prompt, on the last row too.
    expectLineBelowThePrompt(pane,
                             "bramwick: " + std::filesystem::canonical(board.path()).string() +
                                 "/NOSUCH/TOPTEN.ANS: Path not found (No such file or "
                                 "directory)");
}

INSTANTIATE_TEST_SUITE_P(Sizes, ScreenResize,
                         ::testing::Values(Resize{"LargerAtThePrompt", false, 120, 40},
                                           Resize{"SmallerAtThePrompt", false, 40, 12},
                                           Resize{"SmallerDuringTheScan", true, 60, 12},
                                           Resize{"FewRowsDuringTheScan", true, 50, 4}),
                         [](const auto& info) { return std::string(info.param.name); });

class EndingSignal : public ::testing::TestWithParam<int> {};

TEST_P(EndingSignal, DuringTheScanLeavesTheTerminalAsFound) {
    HeldBoard board;
    BinaryInTmux run(board.path());
    ASSERT_TRUE(board.giveShown(500));
    ASSERT_TRUE(run.pane().waitForText("...."));

    ASSERT_EQ(kill(run.pid(), GetParam()), 0);
    EXPECT_EQ(run.waitForExit(), 128 + GetParam());
    expectTerminalAsFound(run);
}

INSTANTIATE_TEST_SUITE_P(Signals, EndingSignal, ::testing::Values(SIGTERM, SIGHUP, SIGQUIT),
                         [](const auto& info) { return std::string(strsignal(info.param)); });

TEST(ScreenSignals, CtrlBackslashAtThePromptEndsTheRunAsSigquit) {
    TempFolder board;
    BinaryInTmux run(board.path());
    ASSERT_TRUE(run.pane().waitForText(promptText));

    run.pane().sendKeys({"C-\\"});
    EXPECT_EQ(run.waitForExit(), 128 + SIGQUIT);
    expectTerminalAsFound(run);
}

}  // namespace
}  // namespace bramwick::testing
