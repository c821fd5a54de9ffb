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

// Reads the model cell by cell, counting from 1, and cuts trailing blanks as TmuxSession::screen()
// does, so the two lists can be compared directly. On a blank row find_last_not_of gives npos, and
// npos + 1 wraps to 0, which leaves an empty string.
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

// The name becomes part of the test's name, so it must be unique among the scenarios and hold only
// letters, digits and underscores.
struct Scenario {
    const char* name;
    std::function<void(Console&)> drive;
};

void PrintTo(const Scenario& scenario, std::ostream* out) {
    *out << scenario.name;
}

class RenderedConsole : public ::testing::TestWithParam<Scenario> {};

TEST_P(RenderedConsole, ShowsTheModel) {
    FakeTerminal terminal = FakeTerminal::interactive({80, 25});
    Console console(terminal);
    console.clearScreen();
    console.setForeground(progressColour);
    GetParam().drive(console);
    // Has to come before terminal.written is saved, so that what it writes is played in the pane
    // too.
    console.restoreTerminal();

    TempFolder folder;
    folder.write("bytes", terminal.written);
    // The sleep keeps the pane's command running after cat, so nothing else is printed while the
    // test looks.
    const TmuxSession pane({"sh", "-c", "cat bytes; exec sleep 86400"}, folder.path());
    const std::vector<std::string> expected = modelRows(console);
    // The model's column is capped at the pane's width: 81 would be compared as 80.
    const TmuxCursor cursor{console.cursorRow(), std::min(console.cursorColumn(), 80), true};
    // The result is ignored because the expectations below look again and, after a timeout, print
    // the difference.
    TmuxSession::waitUntil([&] { return pane.screen() == expected && pane.cursor() == cursor; });

    EXPECT_EQ(pane.screen(), expected);
    EXPECT_EQ(pane.cursor(), cursor);
    // Dots start on row 2, below the progress text, until that text scrolls off; then row 1 holds
    // dots as well.
    const int dotRow = console.cell(1, 1).byte == '.' ? 1 : 2;
    const auto colours = sgrParametersBefore(pane.rowWithColours(dotRow), ".");
    EXPECT_TRUE(holdsParameter(colours, "92")) << pane.rowWithColours(dotRow);
}

INSTANTIATE_TEST_SUITE_P(
    Runs, RenderedConsole,
    ::testing::Values(Scenario{"RowsOfDots",
                               [](Console& console) {
                                   console.writeConsole("Processing Callers.log", true);
                                   // 80 dots fill one row exactly, so the dot written after
                                   // present() is the one that has to wrap.
                                   dots(console, 80);
                                   console.present();
                                   dots(console, 1);
                               }},
                      Scenario{"DotsPastTheArea",
                               [](Console& console) {
                                   console.writeConsole("Processing Callers.log", true);
                                   // Presented in bursts, so scrolls reach the terminal in between.
                                   for (int burst = 0; burst < 7; ++burst) {
                                       // 7 bursts of 333 make 2331 dots, 29 full rows and 11 more,
                                       // which is beyond the 25 rows of the screen.
                                       dots(console, 333);
                                       console.present();
                                   }
                               }},
                      Scenario{
                          "ManyScrollsAtOnce",
                          [](Console& console) {
                              console.writeConsole("Processing Callers.log", true);
                              // 4807 dots, 60 full rows and 7 more, with no present() in between.
                              dots(console, 80 * 60 + 7);
                              console.writeStandardOutput(
                                  "\r\nFile not found in module BRAMWICK at address 0006:0001\r\n");
                          }},
                      Scenario{"ReportAtTheBottom",
                               [](Console& console) {
                                   console.writeConsole("Processing Callers.log", true);
                                   // 23 rows of dots and the progress row make 24, all but the
                                   // last of the 25 rows.
                                   dots(console, 23 * 80);
                                   console.writeStandardOutput(
                                       "\r\nDisk full in module BRAMWICK at address 0008:0012\r\n");
                                   console.writeStandardOutput(
                                       "\r\nHit any key to return to system");
                                   console.present();
                                   console.writeStandardOutput("\r\n");
                               }}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace bramwick::testing
