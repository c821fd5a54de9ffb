#include "run/screen_renderer.hpp"

#include <algorithm>
#include <array>
#include <string_view>

namespace bramwick {

namespace {

constexpr std::string_view csi = "\x1b[";
constexpr std::string_view hideCursor = "\x1b[?25l";
constexpr std::string_view showCursor = "\x1b[?25h";
constexpr std::string_view resetScrollRegion = "\x1b[r";
constexpr std::string_view eraseDisplay = "\x1b[2J";

// The PC palette lists blue before red, ANSI lists red first.
constexpr std::array<int, 8> ansiOrder{0, 4, 2, 6, 1, 5, 3, 7};

int foregroundSgr(int colour) {
    return ((colour & 8) != 0 ? 90 : 30) + ansiOrder[colour & 7];
}
int backgroundSgr(int colour) {
    return 40 + ansiOrder[colour & 7];
}

// Only plain ASCII is shown as it is: a control byte would move the real
// cursor away from where the copy of the screen says it is.
char shownByte(char byte) {
    const auto value = static_cast<unsigned char>(byte);
    return value >= 0x20 && value < 0x7F ? byte : '?';
}

// A blank shows no foreground colour, so a difference there needs no redraw.
bool looksSame(const Cell& shown, const Cell& wanted) {
    return shown.byte == wanted.byte && shown.background == wanted.background &&
           (wanted.byte == ' ' || shown.foreground == wanted.foreground);
}

void appendNumber(std::string& out, int value) {
    out += std::to_string(value);
}

}  // namespace

ScreenRenderer::ScreenRenderer(Terminal& terminal, int columns, int rows)
    : terminal_(terminal),
      columns_(columns),
      rows_(rows),
      shown_(static_cast<std::size_t>(columns) * static_cast<std::size_t>(rows)) {}

void ScreenRenderer::present(const Console& screen, const ScreenChanges& changes) {
    out_.clear();
    if (!setUp_) {
        bool differs = changes.cleared || changes.scrolls > 0;
        for (int row = 1; row <= rows_ && !differs; ++row) {
            for (int column = 1; column <= columns_ && !differs; ++column) {
                differs = !looksSame(shownCell(row, column), screen.cell(row, column));
            }
        }
        // Nothing to show yet: leave the terminal untouched.
        if (!differs) {
            return;
        }
        setUp();
    }
    if (changes.cleared) {
        applyClear(changes);
    }
    applyScrolls(changes.scrolls);
    drawChangedCells(screen);
    moveCursor(screen.cursorRow(), std::min(screen.cursorColumn(), columns_));
    if (!out_.empty()) {
        terminal_.writeOutput(out_);
    }
}

void ScreenRenderer::restore(const Console& screen) {
    if (!setUp_) {
        return;
    }
    out_.clear();
    out_ += resetScrollRegion;
    // Resetting the region homes the cursor on most terminals.
    shownRow_ = 0;
    shownColumn_ = 0;
    moveCursor(screen.cursorRow(), std::min(screen.cursorColumn(), columns_));
    out_ += showCursor;
    terminal_.writeOutput(out_);
    terminal_.setEmergencyRestore("");
    setUp_ = false;
}

void ScreenRenderer::setUp() {
    // Registered before the change is written, so a signal cannot fall between.
    std::string restore(resetScrollRegion);
    restore += showCursor;
    terminal_.setEmergencyRestore(restore);

    out_ += csi;
    out_ += "1;";
    appendNumber(out_, rows_ - 1);
    out_ += 'r';
    out_ += hideCursor;
    shownRow_ = 0;
    shownColumn_ = 0;
    coloursKnown_ = false;
    setUp_ = true;
}

void ScreenRenderer::applyClear(const ScreenChanges& changes) {
    setColours(changes.clearForeground, changes.clearBackground);
    out_ += eraseDisplay;
    std::fill(shown_.begin(), shown_.end(),
              Cell{' ', changes.clearForeground, changes.clearBackground});
}

// Line feeds at the bottom of the scroll region move the area and leave the
// last row alone; the rows that come in take the current background.
void ScreenRenderer::applyScrolls(int scrolls) {
    const int areaRows = rows_ - 1;
    scrolls = std::min(scrolls, areaRows);
    if (scrolls <= 0) {
        return;
    }
    setColours(shownForeground_, shownBackground_);
    moveCursor(areaRows, 1);
    out_.append(static_cast<std::size_t>(scrolls), '\n');

    const auto rowLength = static_cast<std::ptrdiff_t>(columns_);
    const auto areaEnd = shown_.begin() + rowLength * areaRows;
    std::move(shown_.begin() + rowLength * scrolls, areaEnd, shown_.begin());
    std::fill(areaEnd - rowLength * scrolls, areaEnd,
              Cell{' ', shownForeground_, shownBackground_});
}

void ScreenRenderer::drawChangedCells(const Console& screen) {
    for (int row = 1; row <= rows_; ++row) {
        int column = 1;
        while (column <= columns_) {
            if (looksSame(shownCell(row, column), screen.cell(row, column))) {
                ++column;
                continue;
            }
            moveCursor(row, column);
            while (column <= columns_ &&
                   !looksSame(shownCell(row, column), screen.cell(row, column))) {
                const Cell& wanted = screen.cell(row, column);
                setColours(wanted.foreground, wanted.background);
                out_ += shownByte(wanted.byte);
                shownCell(row, column) = wanted;
                ++column;
            }
            if (column > columns_) {
                shownRow_ = 0;
                shownColumn_ = 0;
            } else {
                shownColumn_ = column;
            }
        }
    }
}

void ScreenRenderer::moveCursor(int row, int column) {
    if (row == shownRow_ && column == shownColumn_) {
        return;
    }
    out_ += csi;
    appendNumber(out_, row);
    out_ += ';';
    appendNumber(out_, column);
    out_ += 'H';
    shownRow_ = row;
    shownColumn_ = column;
}

void ScreenRenderer::setColours(std::uint8_t foreground, std::uint8_t background) {
    if (coloursKnown_ && foreground == shownForeground_ && background == shownBackground_) {
        return;
    }
    out_ += csi;
    out_ += "0;";
    appendNumber(out_, foregroundSgr(foreground));
    out_ += ';';
    appendNumber(out_, backgroundSgr(background));
    out_ += 'm';
    shownForeground_ = foreground;
    shownBackground_ = background;
    coloursKnown_ = true;
}

Cell& ScreenRenderer::shownCell(int row, int column) {
    return shown_[static_cast<std::size_t>(row - 1) * static_cast<std::size_t>(columns_) +
                  static_cast<std::size_t>(column - 1)];
}

}  // namespace bramwick
