// The renderer's bytes played on a real terminal (tmux) show what the
// Console's model holds: the same rows, the same cursor, bright green dots.

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "e2e/tmux_session.hpp"
#include "run/console.hpp"
#include "support/fake_terminal.hpp"
#include "support/sgr_parameters.hpp"
#include "support/temp_folder.hpp"

namespace bramwick::testing {
namespace {

std::vector<std::string> modelRows(const Console& console) {
    std::vector<std::string> rows;
    for (int row = 1; row <= console.rows(); ++row) {
        std::string text;
        for (int column = 1; column <= console.columns(); ++column) {
            text += console.cell(row, column).byte;
        }
        rows.push_back(text.substr(0, text.find_last_not_of(' ') + 1));
    }
    return rows;
}

void dots(Console& console, int count) {
    for (int dot = 0; dot < count; ++dot) {
        console.writeConsole(".", false);
    }
}

struct Scenario {
    const char* name;
    std::function<void(Console&)> drive;
    // The terminal's size when the drive is over: other than 80x25, the
    // screen was lost on the way (a resize) and is drawn afresh for it.
    ScreenSize endSize{80, 25};
    bool lostDuringDrive = false;
};

// How many rows of the model a terminal of `size` shows: all where they fit,
// or on fewer rows every row but its last, which stays blank.
int rowsWithText(const Console& console, ScreenSize size) {
    return size.rows >= console.rows() ? console.rows() : std::max(size.rows - 1, 1);
}

// The model's rows above what a terminal of `size` shows: it shows the model
// at its top left, or on fewer rows, the rows up to the cursor's.
int rowsAbove(const Console& console, ScreenSize size) {
    return size.rows >= console.rows()
               ? 0
               : std::max(0, console.cursorRow() - rowsWithText(console, size));
}

std::vector<std::string> shownRows(const Console& console, ScreenSize size) {
    const std::vector<std::string> model = modelRows(console);
    const int top = rowsAbove(console, size);
    std::vector<std::string> rows;
    for (int row = 1; row <= size.rows; ++row) {
        const std::string text = row <= rowsWithText(console, size) ? model[row + top - 1] : "";
        rows.push_back(text.substr(0, static_cast<std::size_t>(size.columns)));
    }
    return rows;
}

void PrintTo(const Scenario& scenario, std::ostream* out) {
    *out << scenario.name;
}

class RenderedConsole : public ::testing::TestWithParam<Scenario> {};

TEST_P(RenderedConsole, ShowsTheModel) {
    const Scenario& scenario = GetParam();
    FakeTerminal terminal = FakeTerminal::interactive({80, 25});
    Console console(terminal);
    console.clearScreen();
    console.setForeground(progressColour);
    scenario.drive(console);
    if (scenario.lostDuringDrive) {
        // Half of the drive reached the old size; the loss is seen at the
        // next present, as from the key wait.
        terminal.size = scenario.endSize;
        terminal.screenLost = true;
        ASSERT_TRUE(terminal.redraw);
        terminal.redraw();
        scenario.drive(console);
    }
    console.restoreTerminal();

    // The bytes played on a terminal of the end size: whatever the bytes
    // before the loss left there, the screen drawn afresh covers it.
    TempFolder folder;
    folder.write("bytes", terminal.written);
    const TmuxSession pane({"sh", "-c", "cat bytes; exec sleep 86400"}, folder.path(),
                           scenario.endSize.columns, scenario.endSize.rows);
    const std::vector<std::string> expected = shownRows(console, scenario.endSize);
    const TmuxCursor cursor{console.cursorRow() - rowsAbove(console, scenario.endSize),
                            std::min({console.cursorColumn(), 80, scenario.endSize.columns}), true};
    TmuxSession::waitUntil([&] { return pane.screen() == expected && pane.cursor() == cursor; });

    EXPECT_EQ(pane.screen(), expected);
    EXPECT_EQ(pane.cursor(), cursor);
    const int dotRow = expected[0].find('.') == 0 ? 1 : 2;
    const auto colours = sgrParametersBefore(pane.rowWithColours(dotRow), ".");
    EXPECT_TRUE(holdsParameter(colours, "92")) << pane.rowWithColours(dotRow);
}

INSTANTIATE_TEST_SUITE_P(
    Runs, RenderedConsole,
    ::testing::Values(Scenario{"RowsOfDots",
                               [](Console& console) {
                                   console.writeConsole("Processing Callers.log", true);
                                   dots(console, 80);
                                   console.present();
                                   dots(console, 1);
                               }},
                      Scenario{"DotsPastTheArea",
                               [](Console& console) {
                                   console.writeConsole("Processing Callers.log", true);
                                   // Presented in bursts, so scrolls reach the terminal in between.
                                   for (int burst = 0; burst < 7; ++burst) {
                                       dots(console, 333);
                                       console.present();
                                   }
                               }},
                      Scenario{
                          "ManyScrollsAtOnce",
                          [](Console& console) {
                              console.writeConsole("Processing Callers.log", true);
                              dots(console, 80 * 60 + 7);
                              console.writeStandardOutput(
                                  "\r\nFile not found in module BRAMWICK at address 0006:0001\r\n");
                          }},
                      Scenario{"ReportAtTheBottom",
                               [](Console& console) {
                                   console.writeConsole("Processing Callers.log", true);
                                   dots(console, 23 * 80);
                                   console.writeStandardOutput(
                                       "\r\nDisk full in module BRAMWICK at address 0008:0012\r\n");
                                   console.writeStandardOutput(
                                       "\r\nHit any key to return to system");
                                   console.present();
                                   console.writeStandardOutput("\r\n");
                               }},
                      // Each of these drives twice: before and after the loss.
                      Scenario{"LostAndLarger",
                               [](Console& console) {
                                   console.writeConsole("Processing Callers.log", true);
                                   dots(console, 13 * 80 + 5);
                                   console.present();
                               },
                               {120, 40},
                               true},
                      Scenario{"LostAndSmaller",
                               [](Console& console) {
                                   console.writeConsole("Processing Callers.log", true);
                                   dots(console, 7 * 80 + 5);
                                   console.present();
                               },
                               {40, 12},
                               true},
                      Scenario{"LostAndNarrowWithTheCursorAtTheBottom",
                               [](Console& console) {
                                   console.writeConsole("Processing Callers.log", true);
                                   dots(console, 30 * 80 + 5);
                                   console.writeStandardOutput(
                                       "\r\nDisk full in module BRAMWICK at address 0008:0012\r\n");
                               },
                               {30, 25},
                               true}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace bramwick::testing
