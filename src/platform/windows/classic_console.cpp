/*
 * Carries out a terminal's byte stream, escape sequences included, as calls on a console window.
 * Each byte passes through a small state machine: text gathers in run_ and is flushed before
 * anything moves the cursor or changes the colours. Line feeds at the bottom of the scroll region
 * are counted first, and enough of them turn the region into rows held in memory and painted in
 * blocks. write() settles all of this before it returns, while a half-received sequence waits for
 * the next call. Rows and columns count from 0 within the window; left_ and top_ are added only
 * for console calls.
 */
#include "platform/windows/classic_console.hpp"

#include <algorithm>
#include <array>
#include <charconv>
#include <span>
#include <utility>
#include <vector>

namespace bramwick {

namespace {

// ANSI lists red before blue, the console's attributes blue first; the same
// swap works both ways.
constexpr std::array<WORD, 8> consoleOrder{0, 4, 2, 6, 1, 5, 3, 7};

// The intensity bit lies inside this mask, so a colour from 30 to 37 clears it: 31 gives 4, and a
// 1 after it gives 12.
constexpr WORD foregroundMask = 0x0F;
constexpr WORD backgroundMask = 0xF0;

// Gives at least one value: "1;31" becomes 1 and 31, ";5" becomes -1 and 5, and empty text a
// single -1. from_chars leaves the -1 alone when it finds no number or one too large.
std::vector<int> parametersOf(std::string_view text) {
    std::vector<int> values;
    std::size_t start = 0;
    for (;;) {
        const std::size_t end = std::min(text.find(';', start), text.size());
        int value = -1;  // empty: the default
        std::from_chars(text.data() + start, text.data() + end, value);
        values.push_back(value);
        if (end == text.size()) {
            return values;
        }
        start = end + 1;
    }
}

CHAR_INFO cellOf(char byte, WORD attributes) {
    CHAR_INFO cell{};
    cell.Char.AsciiChar = byte;
    cell.Attributes = attributes;
    return cell;
}

}  // namespace

ClassicConsole::ClassicConsole(std::unique_ptr<ConsoleCalls> console)
    : console_(std::move(console)) {
    // Comes first, since the cursor below is measured against the window's corner and size.
    takeWindow();
    CONSOLE_SCREEN_BUFFER_INFO info{};
    if (console_->screenBufferInfo(info)) {
        attributes_ = info.wAttributes;
        // From buffer to window coordinates: with the window's top at 100, Y 124 is row 24. A
        // cursor scrolled out of view is pulled to the nearest edge.
        row_ = std::clamp(info.dwCursorPosition.Y - top_, 0, rows_ - 1);
        column_ = std::clamp(info.dwCursorPosition.X - left_, 0, columns_ - 1);
    }
}

// Belongs between writes: held rows are laid out by columns_, and write() leaves none behind.
void ClassicConsole::takeWindow() {
    CONSOLE_SCREEN_BUFFER_INFO info{};
    if (console_->screenBufferInfo(info)) {
        left_ = info.srWindow.Left;
        top_ = info.srWindow.Top;
        // The edges are inclusive, so 0 to 79 makes 80 columns. At least 1 keeps the divisions by
        // columns_ valid.
        columns_ = std::max(info.srWindow.Right - info.srWindow.Left + 1, 1);
        rows_ = std::max(info.srWindow.Bottom - info.srWindow.Top + 1, 1);
    }
    regionTop_ = 0;
    regionBottom_ = rows_ - 1;
    row_ = std::min(row_, rows_ - 1);
    column_ = std::min(column_, columns_ - 1);
}

void ClassicConsole::write(std::string_view bytes) {
    for (const char byte : bytes) {
        handle(byte);
    }
    flushRun();
    carryOutLineFeeds();
    // After the line feeds, because carrying them out may itself create held rows.
    paintHeldRows();
    placeRealCursor();
    // Whatever is written later, by anyone, takes the current colours.
    console_->setTextAttribute(attributes_);
}

void ClassicConsole::handle(char byte) {
    // Held feeds take effect before any other byte, which might print, move the cursor or change
    // the colour that the new rows take.
    if (heldFeeds_ > 0 && byte != '\n') {
        carryOutLineFeeds();
    }
    switch (state_) {
        case State::Text:
            if (byte == '\x1b') {
                // The gathered text still belongs to the position and colours from before the
                // sequence.
                flushRun();
                // The state outlives the call, so a sequence may be split between two writes.
                state_ = State::Escape;
            } else if (static_cast<unsigned char>(byte) >= 0x20) {
                run_ += byte;
            } else {
                flushRun();
                if (byte == '\n') {
                    holdLineFeed();
                } else if (byte == '\r') {
                    column_ = 0;
                } else if (byte == '\b') {
                    column_ = std::max(column_ - 1, 0);
                }
            }
            return;
        case State::Escape:
            if (byte == '[') {
                sequence_.clear();
                state_ = State::Sequence;
            } else {
                handleEscape(byte);
                state_ = State::Text;
            }
            return;
        case State::Sequence:
            if (byte >= 0x40 && byte <= 0x7E) {
                handleSequence(byte);
                state_ = State::Text;
            } else {
                sequence_ += byte;
            }
            return;
    }
}

void ClassicConsole::handleEscape(char final) {
    // Only the position is saved and restored, not the colours.
    if (final == '7') {
        savedRow_ = row_;
        savedColumn_ = column_;
    } else if (final == '8') {
        row_ = savedRow_;
        column_ = savedColumn_;
    }
}

// A missing, empty or zero parameter gives the fallback: for "0;5", index 0 yields the fallback
// and index 1 yields 5.
int ClassicConsole::parameter(std::size_t index, int fallback) const {
    const std::vector<int> values = parametersOf(sequence_);
    return index < values.size() && values[index] > 0 ? values[index] : fallback;
}

void ClassicConsole::handleSequence(char final) {
    // Compared as a whole, since parameter() cannot read a number behind the question mark.
    if (sequence_ == "?25" && (final == 'l' || final == 'h')) {
        showCursor(final == 'h');
        return;
    }
    switch (final) {
        case 'H':
        case 'f':
            // Parameters count from 1 and are clamped: "5;200" in a window of 80 by 25 means row
            // 4, column 79.
            row_ = std::clamp(parameter(0, 1), 1, rows_) - 1;
            column_ = std::clamp(parameter(1, 1), 1, columns_) - 1;
            return;
        case 'J':
            if (parameter(0, 0) == 2) {
                eraseScreen();
            }
            return;
        case 'r': {
            const int top = std::clamp(parameter(0, 1), 1, rows_);
            const int bottom = std::clamp(parameter(1, rows_), 1, rows_);
            // A region needs two rows or more; "5;3" leaves the old one in place, though the
            // cursor still goes home.
            if (top < bottom) {
                regionTop_ = top - 1;
                regionBottom_ = bottom - 1;
            }
            // Setting the region homes the cursor, as on a terminal.
            row_ = 0;
            column_ = 0;
            return;
        }
        case 'm':
            setGraphics();
            return;
        default:
            return;
    }
}

// A byte beyond the last column goes to the start of the next row, as the
// terminal's automatic margins have it.
void ClassicConsole::flushRun() {
    std::string_view rest = run_;
    while (!rest.empty()) {
        // The wrap waits for the next character, so a row filled exactly leaves column_ equal to
        // columns_ and scrolls nothing yet.
        if (column_ >= columns_) {
            lineFeed();
            column_ = 0;
        }
        const std::size_t count =
            std::min(rest.size(), static_cast<std::size_t>(columns_ - column_));
        // Asked again for each piece, because the line feed above may scroll, which paints and
        // drops the held rows.
        if (holdsRow(row_)) {
            const auto start = static_cast<std::size_t>((row_ - heldTop_) * columns_ + column_);
            for (std::size_t i = 0; i < count; ++i) {
                heldRows_[start + i] = cellOf(rest[i], attributes_);
            }
        } else {
            const COORD at{static_cast<SHORT>(left_ + column_), static_cast<SHORT>(top_ + row_)};
            console_->writeCharacters(rest.substr(0, count), at);
            console_->fillAttribute(attributes_, static_cast<DWORD>(count), at);
        }
        column_ += static_cast<int>(count);
        rest.remove_prefix(count);
    }
    run_.clear();
}

// A line feed at the region's bottom waits for the next byte: a run of as
// many as the region has rows takes every old row away, and the region is
// then drawn afresh over them rather than scrolled blank first.
void ClassicConsole::holdLineFeed() {
    if (row_ == regionBottom_) {
        ++heldFeeds_;
    } else {
        lineFeed();
    }
}

// In a region of 25 rows, 24 feeds scroll one by one, while 25 or more leave only blank rows to
// hold. Without feeds nothing happens, as a region has at least one row.
void ClassicConsole::carryOutLineFeeds() {
    const int feeds = std::exchange(heldFeeds_, 0);
    if (feeds < regionBottom_ - regionTop_ + 1) {
        for (int feed = 0; feed < feeds; ++feed) {
            scrollRegion();
        }
        return;
    }
    // Rows held earlier may lie in another region, so they are painted before being replaced.
    paintHeldRows();
    heldTop_ = regionTop_;
    heldRows_.assign(static_cast<std::size_t>((regionBottom_ - regionTop_ + 1) * columns_),
                     cellOf(' ', attributes_));
}

bool ClassicConsole::holdsRow(int row) const {
    return !heldRows_.empty() && row >= heldTop_ &&
           row < heldTop_ + static_cast<int>(heldRows_.size()) / columns_;
}

// In bands of rows: older consoles refuse a block of cells larger than the
// shared heap of 64 KiB that carries it.
void ClassicConsole::paintHeldRows() {
    constexpr int bandCells = 4096;
    const int rows = static_cast<int>(heldRows_.size()) / columns_;
    // At 80 columns a band is 51 rows; a row wider than bandCells still goes out by itself.
    const int band = std::max(bandCells / columns_, 1);
    for (int first = 0; first < rows; first += band) {
        const int count = std::min(band, rows - first);
        const SMALL_RECT to{left_, static_cast<SHORT>(top_ + heldTop_ + first),
                            static_cast<SHORT>(left_ + columns_ - 1),
                            static_cast<SHORT>(top_ + heldTop_ + first + count - 1)};
        console_->writeBlock(
            std::span(heldRows_).subspan(static_cast<std::size_t>(first * columns_),
                                         static_cast<std::size_t>(count * columns_)),
            COORD{static_cast<SHORT>(columns_), static_cast<SHORT>(count)}, to);
    }
    heldRows_.clear();
}

// Scrolls at once, unlike holdLineFeed(). Below the region, the window's last row is where the
// cursor stays.
void ClassicConsole::lineFeed() {
    if (row_ == regionBottom_) {
        scrollRegion();
    } else if (row_ < rows_ - 1) {
        ++row_;
    }
}

// The region moves up a row; the row that comes in takes the current colours.
void ClassicConsole::scrollRegion() {
    // The console moves what it already shows, so held rows must be on it first.
    paintHeldRows();
    const SHORT right = static_cast<SHORT>(left_ + columns_ - 1);
    const SMALL_RECT region{left_, static_cast<SHORT>(top_ + regionTop_), right,
                            static_cast<SHORT>(top_ + regionBottom_)};
    const SMALL_RECT moved{left_, static_cast<SHORT>(region.Top + 1), right, region.Bottom};
    const CHAR_INFO fill = cellOf(' ', attributes_);
    // With a single row there is nothing to move up, and the source rectangle would be upside
    // down; the row is just blanked.
    if (regionTop_ == regionBottom_) {
        console_->fillCharacter(' ', static_cast<DWORD>(columns_), COORD{left_, region.Top});
        console_->fillAttribute(attributes_, static_cast<DWORD>(columns_),
                                COORD{left_, region.Top});
        return;
    }
    console_->scroll(moved, region, COORD{left_, region.Top}, fill);
}

void ClassicConsole::eraseScreen() {
    heldRows_.clear();  // erased with the rest
    for (int row = 0; row < rows_; ++row) {
        const COORD at{left_, static_cast<SHORT>(top_ + row)};
        console_->fillCharacter(' ', static_cast<DWORD>(columns_), at);
        console_->fillAttribute(attributes_, static_cast<DWORD>(columns_), at);
    }
}

// Values apply in order: "0;33;1;44" goes 7, 6, 14, 0x1E. An empty sequence counts as a reset, and
// unlisted values change nothing.
void ClassicConsole::setGraphics() {
    for (const int value : parametersOf(sequence_)) {
        if (value <= 0) {
            attributes_ = 7;
        } else if (value == 1) {
            attributes_ |= FOREGROUND_INTENSITY;
        } else if (value >= 30 && value <= 37) {
            attributes_ = static_cast<WORD>((attributes_ & ~foregroundMask) |
                                            consoleOrder[static_cast<std::size_t>(value - 30)]);
        } else if (value >= 90 && value <= 97) {
            attributes_ = static_cast<WORD>((attributes_ & ~foregroundMask) | FOREGROUND_INTENSITY |
                                            consoleOrder[static_cast<std::size_t>(value - 90)]);
        } else if (value >= 40 && value <= 47) {
            attributes_ =
                static_cast<WORD>((attributes_ & ~backgroundMask) |
                                  (consoleOrder[static_cast<std::size_t>(value - 40)] << 4));
        }
    }
}

void ClassicConsole::showCursor(bool shown) {
    CONSOLE_CURSOR_INFO cursor{};
    // Read first, so that the cursor keeps its size and only its visibility changes.
    if (console_->cursorInfo(cursor)) {
        cursor.bVisible = shown ? TRUE : FALSE;
        console_->setCursorInfo(cursor);
    }
}

void ClassicConsole::placeRealCursor() {
    // column_ may stand one past the last column while a wrap is pending; the real cursor then
    // rests on the last cell, and column_ keeps the wrap.
    const int column = std::min(column_, columns_ - 1);
    console_->setCursorPosition(
        COORD{static_cast<SHORT>(left_ + column), static_cast<SHORT>(top_ + row_)});
}

}  // namespace bramwick
