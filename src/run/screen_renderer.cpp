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
// For a signal that stops or ends the run at any moment, even in the middle
// of a present(): the cursor where it stands (resetting the region homes it),
// shown, and a line end so that the shell's next line starts on its own.
constexpr std::string_view signalRestore =
    "\x1b"
    "7\x1b[r\x1b"
    "8\x1b[?25h\r\n";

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

ScreenRenderer::ScreenRenderer(StandardStreams& output, Display& display, int columns, int rows)
    : output_(output),
      display_(display),
      columns_(columns),
      rows_(rows),
      shownColumns_(columns),
      shownRows_(rows),
      shown_(static_cast<std::size_t>(columns) * static_cast<std::size_t>(rows)) {
    // Room for a screen drawn afresh, so that the ending's report, drawn when
    // memory may have run out, need not ask for more.
    constexpr std::size_t mostReserved = std::size_t{1} << 20;
    out_.reserve(std::min(shown_.size() * 2, mostReserved) + 4096);
}

void ScreenRenderer::present(const ScreenView& screen, const ScreenChanges& changes) {
    if (restored_) {
        return;
    }
    out_.clear();
    bool redraw = false;
    if (display_.takeScreenLost()) {
        takeTerminalSize();
        redraw = setUp_;  // nothing drawn yet, nothing to draw again
        setUp_ = false;
    }
    if (!setUp_) {
        // Nothing to show yet: leave the terminal untouched.
        if (!redraw && !changes.cleared && changes.scrolls == 0 && !differsFromShown(screen)) {
            return;
        }
        setUp();
    }
    if (redraw) {
        erase(screen.foreground, screen.background);
    } else {
        if (changes.cleared) {
            erase(changes.clearForeground, changes.clearBackground);
        }
        if (scrollsAlike()) {
            applyScrolls(changes.scrolls);
        }
    }
    drawChangedCells(screen);
    placeCursor(screen);
    // Whatever the terminal shows later, the shell's text included, takes
    // the model's colours.
    setColours(screen.foreground, screen.background);
    if (!out_.empty()) {
        output_.writeOutput(out_);
    }
}

void ScreenRenderer::restore(const ScreenView& screen) {
    restored_ = true;
    if (!setUp_) {
        return;
    }
    out_.clear();
    out_ += resetScrollRegion;
    // Resetting the region homes the cursor on most terminals.
    shownRow_ = 0;
    shownColumn_ = 0;
    placeCursor(screen);
    out_ += showCursor;
    output_.writeOutput(out_);
    display_.setEmergencyRestore("");
    setUp_ = false;
}

// What the terminal showed is gone: its copy starts blank at the new size.
void ScreenRenderer::takeTerminalSize() {
    const ScreenSize size = display_.screenSize();
    // Beyond the model's bound nothing is drawn, so nothing needs a copy.
    shownColumns_ = std::clamp(size.columns, 1, mostColumns);
    shownRows_ = std::clamp(size.rows, 1, mostRows);
    shown_.assign(static_cast<std::size_t>(shownColumns_) * static_cast<std::size_t>(shownRows_),
                  Cell{});
}

bool ScreenRenderer::differsFromShown(const ScreenView& screen) const {
    const int top = viewTop(screen);
    const int rows = modelRowsShown();
    const int columns = std::min(shownColumns_, columns_);
    for (int row = 1; row <= rows; ++row) {
        for (int column = 1; column <= columns; ++column) {
            if (!looksSame(shownCell(row, column), screen.cells.cell(row + top, column))) {
                return true;
            }
        }
    }
    return false;
}

void ScreenRenderer::setUp() {
    // Registered before the change is written, so a signal cannot fall between.
    display_.setEmergencyRestore(signalRestore);

    // Every row that shows the model but the last: where the terminal has
    // fewer rows than the model, its own last row stays out, and blank.
    const int areaRows = std::min(shownRows_, rows_) - 1;
    if (areaRows >= 2) {
        out_ += csi;
        out_ += "1;";
        appendNumber(out_, areaRows);
        out_ += 'r';
    } else {
        out_ += resetScrollRegion;
    }
    out_ += hideCursor;
    shownRow_ = 0;
    shownColumn_ = 0;
    coloursKnown_ = false;
    setUp_ = true;
}

void ScreenRenderer::erase(std::uint8_t foreground, std::uint8_t background) {
    setColours(foreground, background);
    out_ += eraseDisplay;
    std::fill(shown_.begin(), shown_.end(), Cell{' ', foreground, background});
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

    const auto rowLength = static_cast<std::ptrdiff_t>(shownColumns_);
    const auto areaEnd = shown_.begin() + rowLength * areaRows;
    std::move(shown_.begin() + rowLength * scrolls, areaEnd, shown_.begin());
    std::fill(areaEnd - rowLength * scrolls, areaEnd,
              Cell{' ', shownForeground_, shownBackground_});
}

void ScreenRenderer::drawChangedCells(const ScreenView& screen) {
    const int top = viewTop(screen);
    const int rows = modelRowsShown();
    const int columns = std::min(shownColumns_, columns_);
    for (int row = 1; row <= rows; ++row) {
        int column = 1;
        while (column <= columns) {
            if (looksSame(shownCell(row, column), screen.cells.cell(row + top, column))) {
                ++column;
                continue;
            }
            moveCursor(row, column);
            while (column <= columns &&
                   !looksSame(shownCell(row, column), screen.cells.cell(row + top, column))) {
                const Cell& wanted = screen.cells.cell(row + top, column);
                setColours(wanted.foreground, wanted.background);
                out_ += shownByte(wanted.byte);
                shownCell(row, column) = wanted;
                ++column;
            }
            if (column > shownColumns_) {
                shownRow_ = 0;
                shownColumn_ = 0;
            } else {
                shownColumn_ = column;
            }
        }
    }
}

void ScreenRenderer::placeCursor(const ScreenView& screen) {
    moveCursor(screen.cursorRow - viewTop(screen),
               std::min({screen.cursorColumn, columns_, shownColumns_}));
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

// The whole model where it fits; on a terminal with fewer rows, every row
// of it but the last, which stays blank as the model's own last row does.
int ScreenRenderer::modelRowsShown() const {
    return shownRows_ >= rows_ ? rows_ : std::max(shownRows_ - 1, 1);
}

// A terminal with fewer rows than the model shows the rows up to the cursor's.
int ScreenRenderer::viewTop(const ScreenView& screen) const {
    return shownRows_ >= rows_ ? 0 : std::max(0, screen.cursorRow - modelRowsShown());
}

// A scroll region needs two rows at least.
bool ScreenRenderer::scrollsAlike() const {
    return shownRows_ >= rows_ && rows_ - 1 >= 2;
}

Cell& ScreenRenderer::shownCell(int row, int column) {
    return shown_[static_cast<std::size_t>(row - 1) * static_cast<std::size_t>(shownColumns_) +
                  static_cast<std::size_t>(column - 1)];
}

const Cell& ScreenRenderer::shownCell(int row, int column) const {
    return shown_[static_cast<std::size_t>(row - 1) * static_cast<std::size_t>(shownColumns_) +
                  static_cast<std::size_t>(column - 1)];
}

}  // namespace bramwick
