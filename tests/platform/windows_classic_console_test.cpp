#include "platform/windows/classic_console.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/windows/console_calls.hpp"
#include "run/console.hpp"
#include "support/fake_terminal.hpp"

namespace bramwick {
namespace {

struct ShownCell {
    char byte = ' ';
    WORD attributes = 7;
    bool operator==(const ShownCell&) const = default;
};

// A row as its text and then its attributes, a run at a time: a failure
// shows both.
std::string described(std::span<const ShownCell> row) {
    std::string text;
    std::string runs;
    for (std::size_t x = 0; x < row.size(); ++x) {
        text += row[x].byte;
        if (x == 0 || row[x].attributes != row[x - 1].attributes) {
            runs += " " + std::to_string(row[x].attributes) + "@" + std::to_string(x);
        }
    }
    return text + " |" + runs;
}

// A screen buffer in memory whose window lies below rows of its own, doing
// what a console does on each call and noting the call's name. A block of
// more than 64 KiB is refused, as a console's shared heap may refuse it.
class FakeScreenBuffer final : public ConsoleCalls {
  public:
    FakeScreenBuffer(int columns, int windowRows)
        : columns_(columns),
          windowRows_(windowRows),
          cells_(static_cast<std::size_t>(columns) * static_cast<std::size_t>(bufferRows())) {
        // Old rows that a blank or a stale cell cannot pass for.
        for (int y = 0; y < bufferRows(); ++y) {
            const std::string text = "buffer row " + std::to_string(y) + std::string(6, '#');
            for (int x = 0; x < columns_; ++x) {
                cell(x, y) = {text[static_cast<std::size_t>(x) % text.size()],
                              static_cast<WORD>(1 + y % 14)};
            }
        }
    }

    std::vector<std::string> calls;
    // The window after each call that changed a cell.
    std::vector<std::vector<std::string>> shownAfterCalls;

    static constexpr int windowTop = 6;

    std::vector<std::string> window() const {
        std::vector<std::string> rows;
        for (int y = windowTop; y < windowTop + windowRows_; ++y) {
            rows.push_back(described(
                std::span(cells_).subspan(index(0, y), static_cast<std::size_t>(columns_))));
        }
        return rows;
    }

    bool screenBufferInfo(CONSOLE_SCREEN_BUFFER_INFO& info) override {
        info = {};
        info.dwSize = COORD{static_cast<SHORT>(columns_), static_cast<SHORT>(bufferRows())};
        info.dwCursorPosition = COORD{3, windowTop + 2};
        info.wAttributes = 0x1E;
        info.srWindow = SMALL_RECT{0, windowTop, static_cast<SHORT>(columns_ - 1),
                                   static_cast<SHORT>(windowTop + windowRows_ - 1)};
        return true;
    }
    void writeCharacters(std::string_view text, COORD at) override {
        for (std::size_t i = 0; i < text.size(); ++i) {
            atOffset(at, i).byte = text[i];
        }
        changed("writeCharacters");
    }
    void fillCharacter(char byte, DWORD count, COORD at) override {
        for (DWORD i = 0; i < count; ++i) {
            atOffset(at, i).byte = byte;
        }
        changed("fillCharacter");
    }
    void fillAttribute(WORD attributes, DWORD count, COORD at) override {
        for (DWORD i = 0; i < count; ++i) {
            atOffset(at, i).attributes = attributes;
        }
        changed("fillAttribute");
    }
    // The source filled first, then the copy laid over it: what the copy
    // does not cover is what the move left behind.
    void scroll(const SMALL_RECT& moved, const SMALL_RECT& clip, COORD to,
                const CHAR_INFO& fill) override {
        std::vector<ShownCell> copy;
        for (int y = moved.Top; y <= moved.Bottom; ++y) {
            for (int x = moved.Left; x <= moved.Right; ++x) {
                copy.push_back(cell(x, y));
                if (inside(clip, x, y)) {
                    cell(x, y) = {fill.Char.AsciiChar, fill.Attributes};
                }
            }
        }
        std::size_t next = 0;
        for (int y = moved.Top; y <= moved.Bottom; ++y) {
            for (int x = moved.Left; x <= moved.Right; ++x, ++next) {
                const int toX = to.X + x - moved.Left;
                const int toY = to.Y + y - moved.Top;
                if (inside(clip, toX, toY)) {
                    cell(toX, toY) = copy[next];
                }
            }
        }
        changed("scroll");
    }
    void writeBlock(std::span<const CHAR_INFO> cells, COORD size, const SMALL_RECT& to) override {
        if (cells.size() * sizeof(CHAR_INFO) > 64 * 1024) {
            calls.emplace_back("writeBlock refused");
            return;
        }
        for (int y = to.Top; y <= to.Bottom; ++y) {
            for (int x = to.Left; x <= to.Right; ++x) {
                const CHAR_INFO& from =
                    cells[static_cast<std::size_t>((y - to.Top) * size.X + x - to.Left)];
                cell(x, y) = {from.Char.AsciiChar, from.Attributes};
            }
        }
        changed("writeBlock");
    }
    bool cursorInfo(CONSOLE_CURSOR_INFO& cursor) override {
        cursor = CONSOLE_CURSOR_INFO{25, TRUE};
        return true;
    }
    void setCursorInfo(const CONSOLE_CURSOR_INFO&) override { calls.emplace_back("setCursorInfo"); }
    void setCursorPosition(COORD) override { calls.emplace_back("setCursorPosition"); }
    void setTextAttribute(WORD) override { calls.emplace_back("setTextAttribute"); }

  private:
    int bufferRows() const { return windowTop + windowRows_ + 4; }
    std::size_t index(int x, int y) const {
        return static_cast<std::size_t>(y) * static_cast<std::size_t>(columns_) +
               static_cast<std::size_t>(x);
    }
    ShownCell& cell(int x, int y) { return cells_.at(index(x, y)); }
    ShownCell& atOffset(COORD at, std::size_t offset) {
        return cells_.at(index(at.X, at.Y) + offset);
    }
    static bool inside(const SMALL_RECT& rect, int x, int y) {
        return x >= rect.Left && x <= rect.Right && y >= rect.Top && y <= rect.Bottom;
    }
    void changed(const char* call) {
        calls.emplace_back(call);
        shownAfterCalls.push_back(window());
    }

    int columns_;
    int windowRows_;
    std::vector<ShownCell> cells_;
};

struct ClassicScreen {
    FakeScreenBuffer* buffer;
    std::unique_ptr<ClassicConsole> console;
};

ClassicScreen classicScreen(int columns, int rows) {
    auto buffer = std::make_unique<FakeScreenBuffer>(columns, rows);
    FakeScreenBuffer* shown = buffer.get();
    return {shown, std::make_unique<ClassicConsole>(std::move(buffer))};
}

std::ptrdiff_t callsNamed(const FakeScreenBuffer& buffer, std::string_view name) {
    return std::count(buffer.calls.begin(), buffer.calls.end(), name);
}

std::string lineFeeds(int count) {
    return std::string(static_cast<std::size_t>(count), '\n');
}

struct BytesCase {
    std::string name;
    std::string bytes;
    std::ptrdiff_t scrollCalls;
    int columns = 80;
    int rows = 25;
};

// Written in one go, the bytes leave the window as they leave it written a
// byte at a time, where each line feed scrolls the region on its own; and
// in one go the region is scrolled only where some of its old rows stay.
TEST(ClassicConsoleWrite, RedrawsARegionThatLineFeedsWouldEmptyInPlace) {
    const std::string area = "\x1b[1;24r";
    const std::string bottom = "\x1b[24;1H";
    const std::vector<BytesCase> cases = {
        {"blanks in the colours of the line feeds",
         area + "\x1b[0;37;44m" + bottom + lineFeeds(24) + "\x1b[0;93;40m\x1b[3;5Hnew text", 0},
        {"more line feeds than rows", area + bottom + lineFeeds(70) + "\x1b[24;1Hlast", 0},
        {"line feeds from above the bottom", area + "\x1b[10;1H" + lineFeeds(40) + "x", 0},
        {"one row short of the region", area + bottom + lineFeeds(23) + "\x1b[1;1Hfirst", 23},
        {"a region of the whole window", "\x1b[r\x1b[25;1H" + lineFeeds(24) + "x", 24},
        {"a region of eight rows",
         "\x1b[5;12r\x1b[12;1H" + lineFeeds(8) + "\x1b[6;1Hinside\x1b[20;1Houtside", 0},
        {"the row below the region", area + bottom + lineFeeds(24) + "\x1b[25;1Hstatus", 0},
        {"the screen erased after",
         area + "\x1b[0;37;44m" + bottom + lineFeeds(24) + "\x1b[0m\x1b[2J\x1b[4;4Hx", 0},
        {"a wrap that scrolls after", area + bottom + lineFeeds(24) + "\x1b[24;75H0123456789", 1},
        {"two screenfuls", area + bottom + lineFeeds(24) + "one" + lineFeeds(30) + "two", 0},
        {"a window too large for one block",
         "\x1b[1;99r\x1b[99;1H" + lineFeeds(99) + "\x1b[50;150Hx", 0, 200, 100},
    };
    for (const BytesCase& test : cases) {
        SCOPED_TRACE(test.name);
        const ClassicScreen oneGo = classicScreen(test.columns, test.rows);
        oneGo.console->write(test.bytes);
        const ClassicScreen byteByByte = classicScreen(test.columns, test.rows);
        for (const char byte : test.bytes) {
            byteByByte.console->write(std::string_view(&byte, 1));
        }
        EXPECT_EQ(oneGo.buffer->window(), byteByByte.buffer->window());
        EXPECT_EQ(callsNamed(*oneGo.buffer, "scroll"), test.scrollCalls);
        EXPECT_EQ(callsNamed(*oneGo.buffer, "writeBlock refused"), 0);
    }
}

// The run's screen on a console without sequences: the model, the renderer's
// bytes for it, and the classic console that carries them out. It starts
// with the heading and more old lines than the area holds.
class RunScreen {
  public:
    RunScreen() {
        model_.clearScreen();
        model_.setForeground(progressColour);
        model_.writeConsole("Processing Callers.log", true);
        model_.setForeground(7);
        for (int line = 1; line <= 30; ++line) {
            model_.writeConsole("old line " + std::to_string(line), true);
        }
        showWritten();
        shown_.buffer->calls.clear();
        shown_.buffer->shownAfterCalls.clear();
    }

    Console& model() { return model_; }
    const FakeScreenBuffer& shown() const { return *shown_.buffer; }

    // What the renderer wrote since, carried out as one write.
    std::string showWritten() {
        std::string bytes = std::exchange(terminal_.written, {});
        shown_.console->write(bytes);
        return bytes;
    }

    std::vector<std::string> modelRows() const {
        std::vector<std::string> rows;
        for (int row = 1; row <= model_.rows(); ++row) {
            std::vector<ShownCell> cells;
            for (int column = 1; column <= model_.columns(); ++column) {
                const Cell& cell = model_.cell(row, column);
                cells.push_back(
                    {cell.byte, static_cast<WORD>(cell.foreground | cell.background << 4)});
            }
            rows.push_back(described(cells));
        }
        return rows;
    }

  private:
    testing::FakeTerminal terminal_ = testing::FakeTerminal::interactive({80, 25});
    Console model_{terminal_.parts(), terminal_.tick};
    ClassicScreen shown_ = classicScreen(80, 25);
};

// The first row of the area that some call left showing neither what it
// showed before nor what it shows in the end; empty for none.
std::string firstRowBetween(const std::vector<std::vector<std::string>>& shownAfterCalls,
                            const std::vector<std::string>& before,
                            const std::vector<std::string>& after) {
    for (std::size_t call = 0; call < shownAfterCalls.size(); ++call) {
        const std::vector<std::string>& shown = shownAfterCalls[call];
        for (std::size_t row = 0; row + 1 < shown.size(); ++row) {
            if (shown[row] != before[row] && shown[row] != after[row]) {
                return "after change " + std::to_string(call + 1) + ", row " +
                       std::to_string(row + 1) + ": " + shown[row];
            }
        }
    }
    return "";
}

struct DotsCase {
    std::uint64_t dots;
    bool wholeArea;  // enough scrolls to take every old row of the area away
};

// The model's screen at the end either way. Fewer scrolls than the area's
// rows come first, one call each, as line feeds; where every old row goes,
// the area is one block drawn over them, and no row of it is ever blank
// between its old and its new text.
TEST(ClassicConsoleRefresh, ShowsDenseDotsWithoutBlankingTheArea) {
    const std::vector<DotsCase> cases = {
        {80 + 17, false}, {80 * 23 + 17, false}, {80 * 24 + 17, true}, {80 * 1000 + 17, true}};
    for (const DotsCase& test : cases) {
        SCOPED_TRACE(test.dots);
        RunScreen screen;
        const std::vector<std::string> before = screen.shown().window();
        screen.model().writeDots(test.dots);
        screen.model().present();
        const std::string bytes = screen.showWritten();

        const auto feeds = std::count(bytes.begin(), bytes.end(), '\n');
        ASSERT_EQ(feeds >= 24, test.wholeArea) << feeds << " line feeds";
        const std::vector<std::string> after = screen.shown().window();
        EXPECT_EQ(after, screen.modelRows());
        const std::vector<std::string>& calls = screen.shown().calls;
        if (test.wholeArea) {
            EXPECT_EQ(calls, (std::vector<std::string>{"writeBlock", "setCursorPosition",
                                                       "setTextAttribute"}));
            EXPECT_EQ(firstRowBetween(screen.shown().shownAfterCalls, before, after), "");
        } else {
            const std::vector<std::string> scrolls(static_cast<std::size_t>(feeds), "scroll");
            ASSERT_GT(calls.size(), scrolls.size());
            EXPECT_EQ(std::vector(calls.begin(), calls.begin() + feeds), scrolls);
            EXPECT_EQ(callsNamed(screen.shown(), "scroll"), feeds);
        }
    }
}

}  // namespace
}  // namespace bramwick
