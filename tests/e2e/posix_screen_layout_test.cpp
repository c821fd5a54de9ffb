// The run's display on real terminals of several sizes (tmux): the rows of
// dots, the scrolling area, the colours, the report and the key prompt below
// whatever the screen shows, the cursor after the key, and the screen that a
// successful run leaves.

#include <gtest/gtest.h>

#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include "e2e/binary_in_tmux.hpp"
#include "e2e/pane_checks.hpp"
#include "e2e/screen_layout.hpp"
#include "support/sgr_parameters.hpp"
#include "support/temp_folder.hpp"

namespace bramwick::testing {
namespace {

struct Size {
    int columns;
    int rows;
};

const Size sizes[] = {{80, 25}, {120, 40}, {40, 12}};

// How many dots a case writes, from the screen's size.
struct DotCount {
    const char* name;
    int (*count)(Size);
    bool logMissing = false;
};

const DotCount dotCounts[] = {
    {"NoLog", [](Size) { return 0; }, true},
    {"FullRow", [](Size size) { return size.columns; }},
    {"OneMore", [](Size size) { return size.columns + 1; }},
    // Rows 2 to the last but one hold them exactly: the report scrolls the area.
    {"FullArea", [](Size size) { return (size.rows - 2) * size.columns; }},
    {"PastTheArea", [](Size size) { return 3 * size.rows * size.columns + 7; }},
};

struct Layout {
    Size size;
    DotCount dots;
};

void PrintTo(const Layout& layout, std::ostream* out) {
    *out << layout.size.columns << 'x' << layout.size.rows << ' ' << layout.dots.name;
}

std::vector<Layout> everyLayout() {
    std::vector<Layout> layouts;
    for (const Size& size : sizes) {
        for (const DotCount& dots : dotCounts) {
            layouts.push_back({size, dots});
        }
    }
    return layouts;
}

bool isLightGreen(const TmuxSession& pane, int number, std::string_view text) {
    const auto colours = sgrParametersBefore(pane.rowWithColours(number), text);
    return holdsParameter(colours, "92") && holdsParameter(colours, "40");
}

class ScreenLayoutTest : public ::testing::TestWithParam<Layout> {};

// A run that fails after its scan keeps the dots, the report and the prompt on
// the screen until a key, whatever the number of dots.
TEST_P(ScreenLayoutTest, ReportAndPromptFollowTheDots) {
    const auto [size, dots] = GetParam();
    const int count = dots.count(size);
    TempFolder board;
    board.write("bramwick.cfg", boardSettings("NOSUCH\\"));
    if (!dots.logMissing) {
        board.write("callers.log", downloads(count));
    }
    const char* report = dots.logMissing ? "File not found in module BRAMWICK at address 0006:0001"
                                         : "Path not found in module BRAMWICK at address 0008:0011";
    ScreenLayout expected = ScreenLayout::afterScan(size.columns, size.rows, count);
    expected.reportAndPrompt(report);

    BinaryInTmux run(board.path(), "", {size.columns, size.rows});
    const TmuxSession& pane = run.pane();
    ASSERT_TRUE(pane.waitForText(promptText));
    TmuxSession::waitUntil([&] { return pane.screen() == expected.screen(); });
    ASSERT_EQ(pane.screen(), expected.screen());
    EXPECT_FALSE(pane.cursor().visible);

    const std::vector<std::string> rows = pane.screen();
    for (int number = 1; number < size.rows; ++number) {
        const std::string& text = rows[number - 1];
        if (!text.empty()) {
            EXPECT_TRUE(isLightGreen(pane, number, text.substr(0, 1)))
                << "row " << number << ": " << pane.rowWithColours(number);
        }
    }

    pressKeyAtPrompt(pane);
    EXPECT_EQ(run.waitForExit(), dots.logMissing ? 53 : 76);
    // Below the prompt, once the terminal is given back, the line on standard
    // error; the cursor stands at the start of the line below it.
    expected.lineEnd();
    expected.giveBack();
    expected.write(
        "bramwick: " + std::filesystem::canonical(board.path()).string() +
        (dots.logMissing ? "/callers.log: File not found" : "/NOSUCH/TOPTEN.ANS: Path not found") +
        " (No such file or directory)");
    expected.lineEnd();
    const TmuxCursor below{expected.cursorRow(), 1, true};
    TmuxSession::waitUntil([&] { return pane.cursor() == below; });
    EXPECT_EQ(pane.cursor(), below);
    EXPECT_EQ(pane.screen(), expected.screen());
    expectTerminalAsFound(run);
}

INSTANTIATE_TEST_SUITE_P(Sizes, ScreenLayoutTest, ::testing::ValuesIn(everyLayout()),
                         [](const auto& info) {
                             return std::to_string(info.param.size.columns) + "x" +
                                    std::to_string(info.param.size.rows) + "_" +
                                    info.param.dots.name;
                         });

// The plain bulletin fails after the second clear: the report stands on the
// cleared screen, in the light green that the clear left.
TEST(ScreenLayout, AFailureAfterTheClearReportsOnTheClearedScreen) {
    TempFolder board;
    board.write("bramwick.cfg", boardSettings());
    board.write("callers.log", downloads(3000));
    std::filesystem::create_directory(board.path() / "TOPTEN.TXT");
    ScreenLayout expected(80, 25);
    expected.reportAndPrompt("Path/File access error in module BRAMWICK at address 000A:0011");

    BinaryInTmux run(board.path());
    const TmuxSession& pane = run.pane();
    ASSERT_TRUE(pane.waitForText(promptText));
    EXPECT_EQ(pane.screen(), expected.screen());
    EXPECT_TRUE(isLightGreen(pane, 2, "Path")) << pane.rowWithColours(2);
    EXPECT_TRUE(isLightGreen(pane, 4, "Hit")) << pane.rowWithColours(4);

    pressKeyAtPrompt(pane);
    EXPECT_EQ(run.waitForExit(), 75);
    expectTerminalAsFound(run);
}

class ScreenSuccessTest : public ::testing::TestWithParam<Size> {};

// The cleared screen with the cursor shown at row 1, column 1: the script's
// text after the run starts there, in light green.
TEST_P(ScreenSuccessTest, LeavesABlankScreenAndLightGreenText) {
    const Size size = GetParam();
    TempFolder board;
    board.write("bramwick.cfg", boardSettings());
    board.write("callers.log", downloads(2 * size.rows * size.columns));
    BinaryInTmux run(board.path(), "printf 'left by the shell\\n'\n", {size.columns, size.rows},
                     "printf 'after the run'\n");
    const TmuxSession& pane = run.pane();
    ASSERT_EQ(run.waitForExit(), 0);

    std::vector<std::string> expected(static_cast<std::size_t>(size.rows));
    expected[0] = "after the run";
    TmuxSession::waitUntil([&] { return pane.screen() == expected; });
    EXPECT_EQ(pane.screen(), expected);
    EXPECT_EQ(pane.cursor(), (TmuxCursor{1, 14, true}));
    EXPECT_TRUE(isLightGreen(pane, 1, "after")) << pane.rowWithColours(1);
    expectTerminalAsFound(run);
}

INSTANTIATE_TEST_SUITE_P(Sizes, ScreenSuccessTest, ::testing::ValuesIn(sizes),
                         [](const auto& info) {
                             return std::to_string(info.param.columns) + "x" +
                                    std::to_string(info.param.rows);
                         });

}  // namespace
}  // namespace bramwick::testing
