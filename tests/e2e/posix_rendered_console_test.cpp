// The renderer's bytes played on a real terminal (tmux) show what was written
// as an 80x25 screen keeps it, worked out from the text and the dots alone:
// the same rows, the same cursor, bright green dots.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <functional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "e2e/tmux_session.hpp"
#include "run/console.hpp"
#include "support/fake_terminal.hpp"
#include "support/sgr_parameters.hpp"
#include "support/temp_folder.hpp"

namespace bramwick::testing {
namespace {

void dots(Console& console, int count) {
    for (int dot = 0; dot < count; ++dot) {
        console.writeConsole(".", false);
    }
}

// Every scenario's console starts on an 80x25 terminal.
constexpr int startColumns = 80;
constexpr int startRows = 25;

// What a scenario wrote, as the lines of its 80-column screen, from the
// first line on: text goes on along the cursor's line, a full line wraps
// only when another byte follows, and the cursor's line is the last.
class WrittenLines {
  public:
    WrittenLines& text(std::string_view bytes) {
        for (const char byte : bytes) {
            if (lines_.back().size() == startColumns) {
                lines_.emplace_back();
            }
            lines_.back() += byte;
        }
        return *this;
    }
    WrittenLines& dots(int count) {
        return text(std::string(static_cast<std::size_t>(count), '.'));
    }
    WrittenLines& endLine() {
        lines_.emplace_back();
        return *this;
    }
    WrittenLines& line(std::string_view bytes) { return text(bytes).endLine(); }

    const std::vector<std::string>& lines() const { return lines_; }
    // Beyond the last column after a full line.
    int cursorColumn() const { return static_cast<int>(lines_.back().size()) + 1; }

  private:
    std::vector<std::string> lines_{1};
};

struct Scenario {
    const char* name;
    std::function<void(Console&)> drive;
    // What the drive wrote, line by line.
    std::function<void(WrittenLines&)> wrote;
    // The terminal's size when the drive is over: other than 80x25, the
    // screen was lost on the way (a resize) and is drawn afresh for it.
    ScreenSize endSize{startColumns, startRows};
    bool lostDuringDrive = false;
};

struct ExpectedPane {
    std::vector<std::string> rows;
    TmuxCursor cursor;
};

// The screen keeps the last lines written, as many as it has rows above its
// last one, which stays blank. A pane as tall or taller shows those from its
// top; a shorter pane shows the last of them that fit above its own blank
// last row. Columns beyond the screen's or the pane's width show nothing.
ExpectedPane expectedPane(const WrittenLines& written, ScreenSize pane) {
    const std::vector<std::string>& lines = written.lines();
    const std::size_t kept = startRows - 1;
    const std::size_t shown =
        pane.rows >= startRows ? kept : static_cast<std::size_t>(pane.rows - 1);
    const std::size_t first = lines.size() > shown ? lines.size() - shown : 0;
    ExpectedPane expected{std::vector<std::string>(static_cast<std::size_t>(pane.rows)), {}};
    for (std::size_t line = first; line < lines.size(); ++line) {
        expected.rows[line - first] = lines[line].substr(0, static_cast<std::size_t>(pane.columns));
    }
    expected.cursor = {static_cast<int>(lines.size() - first),
                       std::min({written.cursorColumn(), startColumns, pane.columns}), true};
    return expected;
}

void PrintTo(const Scenario& scenario, std::ostream* out) {
    *out << scenario.name;
}

class RenderedConsole : public ::testing::TestWithParam<Scenario> {};

TEST_P(RenderedConsole, ShowsTheLinesWritten) {
    const Scenario& scenario = GetParam();
    FakeTerminal terminal = FakeTerminal::interactive({startColumns, startRows});
    Console console(terminal.parts(), terminal.tick);
    console.clearScreen();
    console.setForeground(progressColour);
    scenario.drive(console);
    WrittenLines written;
    scenario.wrote(written);
    if (scenario.lostDuringDrive) {
        // Half of the drive reached the old size; the loss is seen at the
        // next present, as from the key wait.
        terminal.size = scenario.endSize;
        terminal.screenLost = true;
        ASSERT_TRUE(terminal.redraw);
        terminal.redraw();
        scenario.drive(console);
        scenario.wrote(written);
    }
    console.restoreTerminal();

    // The bytes played on a terminal of the end size: whatever the bytes
    // before the loss left there, the screen drawn afresh covers it.
    TempFolder folder;
    folder.write("bytes", terminal.written);
    const TmuxSession pane({"sh", "-c", "cat bytes; exec sleep 86400"}, folder.path(),
                           scenario.endSize.columns, scenario.endSize.rows);
    const ExpectedPane expected = expectedPane(written, scenario.endSize);
    TmuxSession::waitUntil(
        [&] { return pane.screen() == expected.rows && pane.cursor() == expected.cursor; });

    EXPECT_EQ(pane.screen(), expected.rows);
    EXPECT_EQ(pane.cursor(), expected.cursor);
    const int dotRow = expected.rows[0].find('.') == 0 ? 1 : 2;
    const auto colours = sgrParametersBefore(pane.rowWithColours(dotRow), ".");
    EXPECT_TRUE(holdsParameter(colours, "92")) << pane.rowWithColours(dotRow);
}

constexpr const char* progress = "Processing Callers.log";
constexpr const char* notFound = "File not found in module BRAMWICK at address 0006:0001";
constexpr const char* diskFull = "Disk full in module BRAMWICK at address 0008:0012";
constexpr const char* keyPrompt = "Hit any key to return to system";

// A report after the dots: CR LF returns from a full row without a blank line.
std::string report(std::string_view line) {
    return "\r\n" + std::string(line) + "\r\n";
}

// The progress text and `count` dots, presented, on a screen lost for one
// of `endSize` before the same again.
Scenario lostWithDots(const char* name, int count, ScreenSize endSize) {
    return {name,
            [count](Console& console) {
                console.writeConsole(progress, true);
                dots(console, count);
                console.present();
            },
            [count](WrittenLines& lines) { lines.line(progress).dots(count); }, endSize, true};
}

// The progress text, `count` dots and a report, the cursor left below it.
Scenario dotsAndReport(const char* name, int count, const char* line,
                       ScreenSize endSize = {startColumns, startRows}, bool lost = false) {
    return {name,
            [count, line](Console& console) {
                console.writeConsole(progress, true);
                dots(console, count);
                console.writeStandardOutput(report(line));
            },
            [count, line](WrittenLines& lines) {
                lines.line(progress).dots(count).endLine().line(line);
            },
            endSize, lost};
}

INSTANTIATE_TEST_SUITE_P(
    Runs, RenderedConsole,
    ::testing::Values(
        Scenario{"RowsOfDots",
                 [](Console& console) {
                     console.writeConsole(progress, true);
                     dots(console, 80);
                     console.present();
                     dots(console, 1);
                 },
                 [](WrittenLines& lines) { lines.line(progress).dots(81); }},
        Scenario{"DotsPastTheArea",
                 [](Console& console) {
                     console.writeConsole(progress, true);
                     // Presented in bursts, so scrolls reach the terminal in between.
                     for (int burst = 0; burst < 7; ++burst) {
                         dots(console, 333);
                         console.present();
                     }
                 },
                 [](WrittenLines& lines) { lines.line(progress).dots(7 * 333); }},
        dotsAndReport("ManyScrollsAtOnce", 80 * 60 + 7, notFound),
        Scenario{"ReportAtTheBottom",
                 [](Console& console) {
                     console.writeConsole(progress, true);
                     dots(console, 23 * 80);
                     console.writeStandardOutput(report(diskFull));
                     console.writeStandardOutput("\r\n" + std::string(keyPrompt));
                     console.present();
                     console.writeStandardOutput("\r\n");
                 },
                 [](WrittenLines& lines) {
                     lines.line(progress).dots(23 * 80).endLine().line(diskFull).endLine().line(
                         keyPrompt);
                 }},
        // Each of these drives twice: before and after the loss.
        lostWithDots("LostAndLarger", 13 * 80 + 5, {120, 40}),
        lostWithDots("LostAndSmaller", 7 * 80 + 5, {40, 12}),
        dotsAndReport("LostAndNarrowWithTheCursorAtTheBottom", 30 * 80 + 5, diskFull, {30, 25},
                      true)),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace bramwick::testing
