// The Console's model of the screen, and what it sends to a terminal in its
// two output modes. How a real terminal shows the rendered bytes is checked
// in tmux (tests/e2e).

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "run/console.hpp"
#include "support/fake_terminal.hpp"
#include "support/sgr_parameters.hpp"

namespace bramwick::testing {
namespace {

// Begins with a line end as well as ending in one: it leaves the row of dots first, and on a
// cleared screen its text lands on row 2.
constexpr std::string_view missingSettingsReport =
    "\r\nFile not found in module BRAMWICK at address 0003:0001\r\n";

// A row's bytes without the blanks at its end.
std::string rowText(const Console& console, int row) {
    // Rows and columns count from 1. On a blank row find_last_not_of gives npos, and adding 1
    // wraps it to 0, so the result is empty. Blanks that were written at the end of a row are cut
    // too, so a test that cares about them must look at the cells.
    std::string text;
    for (int column = 1; column <= console.columns(); ++column) {
        text += console.cell(row, column).byte;
    }
    return text.substr(0, text.find_last_not_of(' ') + 1);
}

// Lets a test compare row and column in one check. In the macros a Position needs parentheses
// round it, or the comma between its braces would split the argument.
struct Position {
    int row;
    int column;
    bool operator==(const Position&) const = default;
};

Position cursorOf(const Console& console) {
    return {console.cursorRow(), console.cursorColumn()};
}

TEST(ConsoleModel, StartsBlankInLightGreyOnBlackWithTheTerminalsSize) {
    FakeTerminal terminal = FakeTerminal::redirected({100, 40});
    Console console(terminal.parts(), terminal.tick);
    EXPECT_EQ(console.columns(), 100);
    EXPECT_EQ(console.rows(), 40);
    console.writeConsole("x", false);
    EXPECT_EQ(console.cell(1, 1).byte, 'x');
    EXPECT_EQ(console.cell(1, 1).foreground, 7);
    EXPECT_EQ(console.cell(1, 1).background, 0);
    EXPECT_EQ(cursorOf(console), (Position{1, 2}));
}

TEST(ConsoleModel, WrapWaitsForTheByteAfterAFullRow) {
    FakeTerminal terminal = FakeTerminal::redirected();
    Console console(terminal.parts(), terminal.tick);
    console.writeConsole("Processing Callers.log", true);
    EXPECT_EQ(cursorOf(console), (Position{2, 1}));

    console.writeConsole(std::string(80, '.'), false);
    EXPECT_EQ(rowText(console, 2), std::string(80, '.'));
    EXPECT_EQ(rowText(console, 3), "");
    EXPECT_EQ(console.cursorRow(), 2);  // no blank row yet

    console.writeConsole(".", false);
    EXPECT_EQ(rowText(console, 3), ".");
    EXPECT_EQ(cursorOf(console), (Position{3, 2}));
}

TEST(ConsoleModel, EndLineAfterAFullRowLeavesNoBlankRow) {
    FakeTerminal terminal = FakeTerminal::redirected();
    Console console(terminal.parts(), terminal.tick);
    console.writeConsole(std::string(80, 'a'), true);
    console.writeConsole("b", true);
    EXPECT_EQ(rowText(console, 1), std::string(80, 'a'));
    EXPECT_EQ(rowText(console, 2), "b");
    EXPECT_EQ(cursorOf(console), (Position{3, 1}));
}

TEST(ConsoleModel, DotsPastTheAreaScrollItAndNeverTheLastRow) {
    FakeTerminal terminal = FakeTerminal::redirected();
    Console console(terminal.parts(), terminal.tick);
    console.clearScreen();
    console.setForeground(progressColour);
    console.writeConsole("Processing Callers.log", true);
    // Rows 2 to 24 hold 1840 dots exactly: nothing has scrolled yet.
    for (int dot = 0; dot < 1840; ++dot) {
        console.writeConsole(".", false);
    }
    EXPECT_EQ(rowText(console, 1), "Processing Callers.log");
    EXPECT_EQ(rowText(console, 24), std::string(80, '.'));

    console.writeConsole(".", false);
    EXPECT_EQ(rowText(console, 1), std::string(80, '.'));
    EXPECT_EQ(rowText(console, 23), std::string(80, '.'));
    EXPECT_EQ(rowText(console, 24), ".");
    EXPECT_EQ(rowText(console, 25), "");
    EXPECT_EQ(cursorOf(console), (Position{24, 2}));
    // The row that came in took the current colours.
    EXPECT_EQ(console.cell(24, 80).foreground, progressColour);
}

TEST(ConsoleModel, ScrollingMovesTheAreaOnlyOnASmallScreen) {
    FakeTerminal terminal = FakeTerminal::redirected({6, 4});
    Console console(terminal.parts(), terminal.tick);
    console.writeConsole("one", true);
    console.writeConsole("two", true);
    console.writeConsole("three", true);
    console.writeConsole("four", false);
    EXPECT_EQ(rowText(console, 1), "two");
    EXPECT_EQ(rowText(console, 2), "three");
    EXPECT_EQ(rowText(console, 3), "four");
    EXPECT_EQ(rowText(console, 4), "");
    EXPECT_EQ(cursorOf(console), (Position{3, 5}));
}

TEST(ConsoleModel, RowsKeepTheirOrderAfterTheAreaScrolledRoundSeveralTimes) {
    FakeTerminal terminal = FakeTerminal::redirected({6, 4});
    Console console(terminal.parts(), terminal.tick);
    for (int line = 1; line <= 8; ++line) {
        console.writeConsole("r" + std::to_string(line), true);
    }
    EXPECT_EQ(rowText(console, 1), "r7");
    EXPECT_EQ(rowText(console, 2), "r8");
    EXPECT_EQ(rowText(console, 3), "");
    EXPECT_EQ(rowText(console, 4), "");
    EXPECT_EQ(cursorOf(console), (Position{3, 1}));

    // A clear starts the rows from the top again.
    console.clearScreen();
    console.writeConsole("x", false);
    EXPECT_EQ(rowText(console, 1), "x");
    EXPECT_EQ(rowText(console, 2), "");
}

// A piece of the log's dots come at once; they must land as one at a time would.
// `count` dots at once after `text`, against as many one at a time: the
// screen, the cursor and the bytes sent.
void expectDotsAsOneAtATime(ScreenSize size, bool rendered, const char* text, std::uint64_t count) {
    const auto terminal = [&] {
        return rendered ? FakeTerminal::interactive(size) : FakeTerminal::redirected(size);
    };
    FakeTerminal oneByOne = terminal();
    FakeTerminal atOnce = terminal();
    {
        Console expected(oneByOne.parts(), oneByOne.tick);
        Console console(atOnce.parts(), atOnce.tick);
        for (Console* each : {&expected, &console}) {
            each->setForeground(10);
            each->writeConsole(text, false);
        }
        for (std::uint64_t i = 0; i < count; ++i) {
            expected.writeConsole(".", false);
        }
        console.writeDots(count);
        EXPECT_EQ(cursorOf(console), cursorOf(expected)) << text << " " << count;
        for (int row = 1; row <= size.rows; ++row) {
            for (int column = 1; column <= size.columns; ++column) {
                const Cell& got = console.cell(row, column);
                const Cell& want = expected.cell(row, column);
                ASSERT_TRUE(got.byte == want.byte && got.foreground == want.foreground)
                    << text << " " << count << " at " << row << "," << column;
            }
        }
    }
    EXPECT_EQ(atOnce.written, oneByOne.written) << text << " " << count;
}

// Many rows of dots at once pass over the rows that scroll away unseen, and
// leave what one dot at a time leaves, on a terminal and in plain output
// (past the buffer that it holds).
TEST(ConsoleModel, DotsAtOnceLeaveWhatDotsOneAtATimeLeave) {
    const ScreenSize sizes[] = {{6, 4}, {80, 25}};
    const char* const before[] = {"", "abc", "abcdef"};
    for (const bool rendered : {false, true}) {
        for (const ScreenSize size : sizes) {
            for (const char* text : before) {
                for (const std::uint64_t count : {0, 1, 2, 5, 6, 7, 17, 1000, 5000, 150000}) {
                    SCOPED_TRACE(rendered ? "rendered" : "plain");
                    expectDotsAsOneAtATime(size, rendered, text, count);
                }
            }
        }
    }
}

TEST(ConsoleModel, TheLastRowIsOutOfReachOfTheCursor) {
    FakeTerminal terminal = FakeTerminal::redirected();
    Console console(terminal.parts(), terminal.tick);
    console.placeCursor(25, 1);
    console.writeConsole("x", false);
    EXPECT_EQ(rowText(console, 24), "x");
    EXPECT_EQ(rowText(console, 25), "");

    console.placeCursor(1, 200);
    EXPECT_EQ(cursorOf(console), (Position{1, 80}));
}

TEST(ConsoleModel, ClearBlanksEveryRowInTheCurrentColours) {
    FakeTerminal terminal = FakeTerminal::redirected();
    Console console(terminal.parts(), terminal.tick);
    console.writeConsole("Processing Callers.log", true);
    console.writeConsole("...", false);
    console.setForeground(progressColour);
    console.clearScreen();
    EXPECT_EQ(cursorOf(console), (Position{1, 1}));
    for (int row = 1; row <= console.rows(); ++row) {
        for (int column = 1; column <= console.columns(); ++column) {
            const Cell& cell = console.cell(row, column);
            ASSERT_EQ(cell.byte, ' ') << row << ':' << column;
            ASSERT_EQ(cell.foreground, progressColour) << row << ':' << column;
            ASSERT_EQ(cell.background, 0) << row << ':' << column;
        }
    }
}

TEST(ConsoleModel, StandardOutputTakesCarriageReturnAndLineFeedApart) {
    FakeTerminal terminal = FakeTerminal::redirected();
    Console console(terminal.parts(), terminal.tick);
    console.clearScreen();
    console.writeStandardOutput(missingSettingsReport);
    EXPECT_EQ(rowText(console, 1), "");
    EXPECT_EQ(rowText(console, 2), "File not found in module BRAMWICK at address 0003:0001");
    EXPECT_EQ(cursorOf(console), (Position{3, 1}));

    console.writeStandardOutput("\r\nHit any key to return to system");
    console.writeStandardOutput("\r\n");
    EXPECT_EQ(rowText(console, 3), "");
    EXPECT_EQ(rowText(console, 4), "Hit any key to return to system");
    EXPECT_EQ(cursorOf(console), (Position{5, 1}));

    // A line feed alone keeps the column; a carriage return alone keeps the row.
    console.writeStandardOutput("ab\ncd\rx");
    EXPECT_EQ(rowText(console, 5), "ab");
    EXPECT_EQ(rowText(console, 6), "x cd");
}

TEST(ConsoleModel, StandardOutputAtTheBottomScrollsTheArea) {
    FakeTerminal terminal = FakeTerminal::redirected({10, 3});
    Console console(terminal.parts(), terminal.tick);
    console.writeConsole("top", true);
    console.writeConsole("dots", false);
    console.writeStandardOutput("\r\nreport\r\n");
    EXPECT_EQ(rowText(console, 1), "report");
    EXPECT_EQ(rowText(console, 2), "");
    EXPECT_EQ(rowText(console, 3), "");
    EXPECT_EQ(cursorOf(console), (Position{2, 1}));
}

// Redirected output, or a terminal that cannot place its cursor: the text
// alone, and nothing at all for clearing, placing and colour.
TEST(ConsolePlainBytes, AreTheTextAndLineEndsOnly) {
    struct Case {
        const char* name;
        FakeTerminal terminal;
    };
    std::vector<Case> cases{{"redirected", FakeTerminal::redirected()},
                            {"dumb terminal", FakeTerminal::interactive()}};
    cases[1].terminal.facts.canPlaceCursor = false;

    for (Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeTerminal& terminal = c.terminal;
        {
            Console console(terminal.parts(), terminal.tick);
            EXPECT_FALSE(console.rendered());
            console.clearScreen();
            console.placeCursor(1, 1);
            console.setForeground(progressColour);
            EXPECT_EQ(terminal.written, "");
            console.writeConsole("Processing Callers.log", true);
            for (int dot = 0; dot < 3; ++dot) {
                console.writeConsole(".", false);
            }
            console.clearScreen();
            console.writeStandardOutput(missingSettingsReport);
            console.restoreTerminal();
        }
        EXPECT_EQ(terminal.written,
                  "Processing Callers.log\r\n..." + std::string(missingSettingsReport));
        EXPECT_EQ(terminal.emergencyRestore, "");
    }
}

TEST(ConsolePlainBytes, DotsStillWaitingAreWrittenWhenTheConsoleGoes) {
    FakeTerminal terminal = FakeTerminal::redirected();
    {
        Console console(terminal.parts(), terminal.tick);
        console.writeConsole("Processing Callers.log", true);
        console.writeConsole("..", false);
    }
    EXPECT_EQ(terminal.written, "Processing Callers.log\r\n..");
}

TEST(ConsoleRendered, ShowsLightGreenAsBrightGreenOnBlack) {
    FakeTerminal terminal = FakeTerminal::interactive();
    Console console(terminal.parts(), terminal.tick);
    ASSERT_TRUE(console.rendered());
    console.clearScreen();
    console.setForeground(progressColour);
    console.writeConsole("Processing Callers.log", true);

    const auto parameters = sgrParametersBefore(terminal.written, "Processing");
    EXPECT_TRUE(holdsParameter(parameters, "92")) << terminal.written;
    EXPECT_TRUE(holdsParameter(parameters, "40")) << terminal.written;
}

// The PC lists blue before red; ANSI lists red first, and its bright colours
// are 90 to 97.
TEST(ConsoleRendered, MapsThePcPaletteToAnsiColours) {
    struct Case {
        int colour;
        const char* sgr;
    };
    const Case cases[] = {{0, "30"}, {1, "34"}, {3, "36"},  {4, "31"},  {6, "33"},  {7, "37"},
                          {8, "90"}, {9, "94"}, {10, "92"}, {12, "91"}, {14, "93"}, {15, "97"}};
    for (const Case& c : cases) {
        FakeTerminal terminal = FakeTerminal::interactive();
        Console console(terminal.parts(), terminal.tick);
        console.setForeground(c.colour);
        console.writeConsole("x", true);
        EXPECT_TRUE(holdsParameter(sgrParametersBefore(terminal.written, "x"), c.sgr))
            << "colour " << c.colour << ": " << terminal.written;
    }
}

TEST(ConsoleRendered, RegistersTheRestoreBeforeChangingTheTerminal) {
    FakeTerminal terminal = FakeTerminal::interactive();
    Console console(terminal.parts(), terminal.tick);
    EXPECT_EQ(terminal.written, "");
    console.clearScreen();
    EXPECT_NE(terminal.written.find("\x1b[?25l"), std::string::npos);  // cursor hidden
    EXPECT_NE(terminal.emergencyRestore.find("\x1b[?25h"), std::string::npos);
    EXPECT_NE(terminal.emergencyRestore.find("\x1b[r"), std::string::npos);

    const std::size_t before = terminal.written.size();
    console.restoreTerminal();
    const std::string ending = terminal.written.substr(before);
    EXPECT_NE(ending.find("\x1b[r"), std::string::npos);
    EXPECT_EQ(ending.rfind("\x1b[?25h"), ending.size() - 6);  // shown after the cursor is placed
    EXPECT_EQ(terminal.emergencyRestore, "");
    // The colours stay: later text on the terminal is still light green.
    EXPECT_EQ(ending.find('m'), std::string::npos);
}

TEST(ConsoleRendered, DotsReachTheTerminalInFewWrites) {
    FakeTerminal terminal = FakeTerminal::interactive();
    Console console(terminal.parts(), terminal.tick);
    console.clearScreen();
    console.writeConsole("Processing Callers.log", true);
    const int writesBefore = terminal.writeCalls;
    for (int dot = 1; dot <= 5000; ++dot) {
        if (dot % 1000 == 1) {
            terminal.tick.mark();  // a tick
        }
        console.writeConsole(".", false);
    }
    console.present();
    // A write per dot would be 5000; one per tick, and the last present for the
    // dots after the last tick.
    EXPECT_EQ(terminal.writeCalls - writesBefore, 6);
    EXPECT_EQ(rowText(console, 24).size(), 5000u % 80u);
}

// Dots wait for the platform's refresh tick, in both output modes. A dot
// after a quiet spell finds the tick come already and goes out at once, so
// that a log that comes slowly does not stand still on the screen.
TEST(ConsoleOutput, ADotGoesOutOnTheRefreshTickOnly) {
    for (FakeTerminal terminal : {FakeTerminal::interactive(), FakeTerminal::redirected()}) {
        SCOPED_TRACE(terminal.facts.outputIsTerminal ? "rendered" : "plain bytes");
        Console console(terminal.parts(), terminal.tick);
        console.clearScreen();
        terminal.tick.mark();
        console.writeConsole("Processing Callers.log", true);
        EXPECT_FALSE(terminal.tick.due()) << "an explicit present takes the tick";

        int writesBefore = terminal.writeCalls;
        std::size_t bytesBefore = terminal.written.size();
        console.writeConsole(".", false);
        EXPECT_EQ(terminal.writeCalls, writesBefore) << "no tick since the last present";
        EXPECT_EQ(terminal.written.find('.', bytesBefore), std::string::npos);

        terminal.tick.mark();  // the quiet spell
        console.writeConsole(".", false);
        EXPECT_EQ(terminal.writeCalls, writesBefore + 1);
        EXPECT_NE(terminal.written.find("..", bytesBefore), std::string::npos)
            << "the dot held back goes out with it";
        EXPECT_FALSE(terminal.tick.due());

        writesBefore = terminal.writeCalls;
        bytesBefore = terminal.written.size();
        console.writeConsole(".", false);
        EXPECT_EQ(terminal.writeCalls, writesBefore);
        console.present();
        EXPECT_NE(terminal.written.find('.', bytesBefore), std::string::npos);
    }
}

// The key prompt's wait is where a stop and continue or a resize is most
// likely seen: the terminal calls back, and the screen is drawn afresh.
TEST(ConsoleRendered, TheKeyWaitDrawsALostScreenAgain) {
    FakeTerminal terminal = FakeTerminal::interactive({80, 25});
    {
        Console console(terminal.parts(), terminal.tick);
        console.clearScreen();
        console.setForeground(progressColour);
        console.writeConsole("Processing Callers.log", true);
        ASSERT_TRUE(terminal.redraw);
        const std::size_t before = terminal.written.size();
        terminal.redraw();
        EXPECT_EQ(terminal.written.size(), before) << "nothing was lost, nothing to draw";

        terminal.size = {40, 12};
        terminal.screenLost = true;
        terminal.redraw();
        const std::string again = terminal.written.substr(before);
        EXPECT_NE(again.find("\x1b[?25l"), std::string::npos) << again;
        EXPECT_NE(again.find("\x1b[2J"), std::string::npos) << again;
        EXPECT_NE(again.find("Callers.log"), std::string::npos) << again;
        EXPECT_TRUE(holdsParameter(sgrParametersBefore(again, "Processing"), "92")) << again;
    }
    EXPECT_FALSE(terminal.redraw) << "the terminal would call a console that is gone";

    FakeTerminal plain = FakeTerminal::redirected();
    const Console console(plain.parts(), plain.tick);
    EXPECT_FALSE(plain.redraw);
}

}  // namespace
}  // namespace bramwick::testing
