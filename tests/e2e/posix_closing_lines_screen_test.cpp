// The lines on standard error after a run, on the terminal that shows the
// screen (tmux): a folder line without its separator, and -v's line, come
// once the terminal has been given back, as the failure line does; after a
// failure, below the failure line.

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>

#include "e2e/binary_in_tmux.hpp"
#include "e2e/binary_run.hpp"
#include "e2e/golden_boards.hpp"
#include "e2e/pane_checks.hpp"
#include "e2e/screen_layout.hpp"
#include "support/occurrences.hpp"
#include "support/temp_folder.hpp"

namespace bramwick::testing {
namespace {

using namespace std::chrono_literals;

std::string inBoard(const TempFolder& board, const std::string& name) {
    return (std::filesystem::canonical(board.path()) / name).string();
}

std::string slipOfBulletins(const TempFolder& board) {
    return "bramwick: line 2 of bramwick.cfg names the folder " + inBoard(board, "BULL") +
           " without its closing \\ or /: wrote " + inBoard(board, "BULLTOPTEN.ANS") + " and " +
           inBoard(board, "BULLTOPTEN.TXT") + ", beside it, not in it";
}

// The pane's bytes, once they end with `tail`.
std::string recordedUpTo(const std::filesystem::path& bytes, const std::string& tail) {
    TmuxSession::waitUntil([&] { return fileBytes(bytes).ends_with(tail); }, 2s);
    return fileBytes(bytes);
}

TEST(ClosingLinesOnTheScreen, FollowTheClearedScreenOnceTheTerminalIsGivenBack) {
    TempFolder board;
    board.write("bramwick.cfg", boardSettings("BULL"));
    board.write("callers.log", downloads(3));
    std::filesystem::create_directory(board.path() / "BULL");
    TempFolder record;
    const std::filesystem::path bytes = record.path() / "pane";
    BinaryInTmux run(board.path(), waitForGo, {}, "", {programPath().string(), "--verbose"});
    run.pane().recordOutput(bytes);
    board.write("go", "");

    ASSERT_EQ(run.waitForExit(), 0);
    expectTerminalAsFound(run);
    const std::string slip = slipOfBulletins(board);
    const std::string summary =
        "bramwick: 3 download entries, 0 without a file name, 3 different names; wrote " +
        inBoard(board, "BULLTOPTEN.ANS") + " and " + inBoard(board, "BULLTOPTEN.TXT");

    // After the cursor is shown again, the lines with the LFs that the
    // terminal's own output modes make CR LF; once each.
    const std::string got = recordedUpTo(bytes, slip + "\r\n" + summary + "\r\n");
    EXPECT_TRUE(got.ends_with("\x1b[?25h" + slip + "\r\n" + summary + "\r\n"))
        << ::testing::PrintToString(got);
    EXPECT_EQ(occurrences(got, "bramwick: "), 2u) << ::testing::PrintToString(got);
    // The screen cleared at the end, the lines from its top.
    ScreenLayout shown(80, 25);
    shown.giveBack();
    shown.write(slip);
    shown.lineEnd();
    shown.write(summary);
    shown.lineEnd();
    EXPECT_EQ(run.pane().screen(), shown.screen());
}

// A run that read the log beside its folder and then failed: after the key,
// the failure line, and the slip below it.
TEST(ClosingLinesOnTheScreen, ComeBelowTheFailureLineAfterTheKey) {
    TempFolder board;
    board.write("bramwick.cfg", "LOGS\r\n\r\nTOP+TEN.ANS\r\nTOPTEN.TXT\r\n\r\nTop Files\r\n\r\n");
    board.write("LOGScallers.log", downloads(2));
    std::filesystem::create_directory(board.path() / "LOGS");
    BinaryInTmux run(board.path());
    const TmuxSession& pane = run.pane();
    ScreenLayout atThePrompt = ScreenLayout::afterScan(80, 25, 2);
    atThePrompt.reportAndPrompt("Bad file name in module BRAMWICK at address 0008:0011");
    ASSERT_TRUE(pane.waitForText(promptText));
    EXPECT_FALSE(pane.waitForText("bramwick: ", 500ms));
    EXPECT_EQ(pane.screen(), atThePrompt.screen());

    pressKeyAtPrompt(pane);
    EXPECT_EQ(run.waitForExit(), 64);
    expectTerminalAsFound(run);
    const std::string failure = "bramwick: " + inBoard(board, "TOP+TEN.ANS") + ": Bad file name";
    const std::string slip = "bramwick: line 1 of bramwick.cfg names the folder " +
                             inBoard(board, "LOGS") + " without its closing \\ or /: read " +
                             inBoard(board, "LOGScallers.log") + ", beside it, not in it";
    ScreenLayout afterTheKey = atThePrompt;
    afterTheKey.lineEnd();
    afterTheKey.giveBack();
    afterTheKey.write(failure);
    afterTheKey.lineEnd();
    afterTheKey.write(slip);
    afterTheKey.lineEnd();
    // The last bytes may still be on their way through tmux.
    TmuxSession::waitUntil([&] { return pane.screen() == afterTheKey.screen(); }, 2s);
    EXPECT_EQ(pane.screen(), afterTheKey.screen());
    EXPECT_EQ(pane.cursor(), (TmuxCursor{afterTheKey.cursorRow(), 1, true}));
}

}  // namespace
}  // namespace bramwick::testing
