// Listing runs on a real terminal (tmux): the ranking below what the shell
// showed, no screen, no key prompt after a failure, the terminal's modes
// untouched, and Ctrl-C ends it.

#include <signal.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "e2e/binary_in_tmux.hpp"
#include "e2e/binary_run.hpp"
#include "e2e/fifo_writer.hpp"
#include "e2e/golden_boards.hpp"
#include "e2e/pane_checks.hpp"
#include "support/temp_folder.hpp"

namespace bramwick::testing {
namespace {

// The handler keeps Ctrl-C from ending the script itself; the program
// starts with the default disposition all the same.
const std::string shellBeforeRun = "trap : INT\nprintf 'left by the shell\\n'\n";

std::vector<std::string> listing() {
    return {programPath().string(), "--list"};
}

TEST(ListingTerminal, PrintsBelowTheShellsLinesAndLeavesTheModes) {
    TempFolder board;
    board.write("bramwick.cfg", boardSettings());
    board.write("callers.log", downloads(3) + downloads(1));
    BinaryInTmux run(board.path(), shellBeforeRun, {}, "", listing());

    ASSERT_EQ(run.waitForExit(), 0);
    ASSERT_TRUE(run.pane().waitForText("GAME2.ZIP"));

    const std::vector<std::string> rows = run.pane().screen();
    ASSERT_GE(rows.size(), 4u);
    EXPECT_EQ(rows[0], "left by the shell");
    // The terminal's tab stops, every eight columns.
    EXPECT_EQ(rows[1], "1       2       GAME0.ZIP");
    EXPECT_EQ(rows[2], "2       1       GAME1.ZIP");
    EXPECT_EQ(rows[3], "3       1       GAME2.ZIP");
    EXPECT_EQ(rows.size() > 4 ? rows[4] : "", "");
    EXPECT_EQ(run.modesAfter(), run.modesBefore());
    EXPECT_TRUE(run.pane().cursor().visible);
    EXPECT_EQ(scrollRegion(run.pane()), "0 24");
}

TEST(ListingTerminal, AFailureShowsTheReportAndWaitsForNoKey) {
    TempFolder board;  // no bramwick.cfg
    BinaryInTmux run(board.path(), shellBeforeRun, {}, "", listing());

    ASSERT_EQ(run.waitForExit(), 53) << "waiting for a key?";
    ASSERT_TRUE(run.pane().waitForText("0003:0001"));

    const std::vector<std::string> rows = run.pane().screen();
    ASSERT_GE(rows.size(), 3u);
    EXPECT_EQ(rows[0], "left by the shell");
    EXPECT_EQ(rows[1], "");
    EXPECT_EQ(rows[2], "File not found in module BRAMWICK at address 0003:0001");
    EXPECT_FALSE(run.pane().waitForText(promptText, std::chrono::milliseconds(0)));
    EXPECT_EQ(run.modesAfter(), run.modesBefore());
}

// C2 9B is CSI in UTF-8: a name holding it would have a terminal that honours
// C1 controls clear its screen. The terminal gets \x9B instead, whether the
// listing runs in its foreground or in a session of its own (setsid), which
// is no terminal's foreground.
TEST(ListingTerminal, ShowsC1ControlsOfANameEscaped) {
    const std::vector<std::string> starts[] = {
        listing(), {"setsid", "--wait", programPath().string(), "--list"}};
    for (const std::vector<std::string>& start : starts) {
        SCOPED_TRACE(start.front());
        TempFolder board;
        board.write("bramwick.cfg", boardSettings());
        board.write("callers.log",
                    std::string("    Downloaded    D:\\UP\\A\xC2\x9B") + "2J.ZIP at 08:13:02\r\n");
        TempFolder record;
        const std::filesystem::path bytes = record.path() / "pane";
        BinaryInTmux run(board.path(), waitForGo + shellBeforeRun, {}, "", start);
        run.pane().recordOutput(bytes);
        board.write("go", "");

        ASSERT_EQ(run.waitForExit(), 0);
        ASSERT_TRUE(run.pane().waitForText("2J.ZIP"));
        EXPECT_EQ(row(run.pane(), 1), "left by the shell");
        // tmux shows nothing for the C2 that no byte of UTF-8 follows.
        EXPECT_EQ(row(run.pane(), 2), "1       1       A\\x9B2J.ZIP");
        const std::string got = fileBytes(bytes);
        EXPECT_NE(got.find("1\t1\tA\xC2\\x9B2J.ZIP\r\n"), std::string::npos)
            << ::testing::PrintToString(got);
        EXPECT_EQ(got.find('\x9B'), std::string::npos) << ::testing::PrintToString(got);
    }
}

// It writes no file, so the break key stays as the shell has it.
TEST(ListingTerminal, CtrlCEndsItWhileItReads) {
    TempFolder board;
    board.write("bramwick.cfg", boardSettings());
    FifoWriter log(board.path() / "callers.log");
    BinaryInTmux run(board.path(), shellBeforeRun, {}, "", listing());
    ASSERT_TRUE(log.write(downloads(5))) << "the listing never opened its log";

    run.pane().sendKeys({"C-c"});

    EXPECT_EQ(run.waitForExit(), 128 + SIGINT);
    EXPECT_EQ(run.modesAfter(), run.modesBefore());
    EXPECT_EQ(board.read("bramwick.cfg"), boardSettings());
    EXPECT_EQ(entryNames(board.path()), (std::set<std::string>{"bramwick.cfg", "callers.log"}));
}

}  // namespace
}  // namespace bramwick::testing
