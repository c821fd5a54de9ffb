#include "run/console.hpp"

#include <algorithm>

#include "run/screen_renderer.hpp"

namespace bramwick {

Console::Console(Terminal& terminal)
    : terminal_(terminal),
      refreshDue_(terminal.refreshDue()),
      // One column and a scrolling area of one row are the least that works.
      columns_(std::max(terminal.screenSize().columns, 1)),
      rows_(std::max(terminal.screenSize().rows, 2)),
      cells_(static_cast<std::size_t>(columns_) * static_cast<std::size_t>(rows_)) {
    if (terminal.standardOutputIsTerminal() && terminal.canPlaceCursor()) {
        renderer_ = std::make_unique<ScreenRenderer>(terminal, columns_, rows_);
        // The key prompt's wait is the one long stretch without a present().
        terminal_.setRedraw([this] { present(); });
    }
}

Console::~Console() {
    present();
    if (renderer_ != nullptr) {
        terminal_.setRedraw({});
    }
}

void Console::clearScreen() {
    const Cell blank{' ', foreground_, background_};
    std::fill(cells_.begin(), cells_.end(), blank);
    cursorRow_ = 1;
    cursorColumn_ = 1;
    cleared_ = true;
    clearedAs_ = blank;
    scrolls_ = 0;
    present();
}

void Console::placeCursor(int row, int column) {
    cursorRow_ = std::clamp(row, 1, areaRows());
    cursorColumn_ = std::clamp(column, 1, columns_);
}

void Console::setForeground(int colour) {
    foreground_ = static_cast<std::uint8_t>(colour & 0x0F);
}

void Console::writeConsole(std::string_view text, bool endLine) {
    for (const char byte : text) {
        putByte(byte);
    }
    if (renderer_ == nullptr) {
        plainBytes_ += text;
    }
    if (endLine) {
        newLine();
        if (renderer_ == nullptr) {
            plainBytes_ += "\r\n";
        }
        present();
    } else {
        presentIfDue();
    }
}

void Console::writeStandardOutput(std::string_view bytes) {
    for (const char byte : bytes) {
        if (byte == '\r') {
            cursorColumn_ = 1;
        } else if (byte == '\n') {
            const int column = std::min(cursorColumn_, columns_);
            newLine();
            cursorColumn_ = column;
        } else {
            putByte(byte);
        }
    }
    if (renderer_ == nullptr) {
        plainBytes_ += bytes;
    }
    present();
}

void Console::present() {
    if (renderer_ != nullptr) {
        ScreenChanges changes;
        changes.cleared = cleared_;
        changes.clearForeground = clearedAs_.foreground;
        changes.clearBackground = clearedAs_.background;
        changes.scrolls = scrolls_;
        renderer_->present(*this, changes);
        cleared_ = false;
        scrolls_ = 0;
    } else if (!plainBytes_.empty()) {
        terminal_.writeOutput(plainBytes_);
        plainBytes_.clear();
    }
    // Cleared after the write: a slow terminal is not sent the next screen
    // the moment it has taken this one.
    refreshDue_.store(false, std::memory_order_relaxed);
}

void Console::restoreTerminal() {
    present();
    if (renderer_ != nullptr) {
        renderer_->restore(*this);
    }
}

const Cell& Console::cell(int row, int column) const {
    return cells_.at(static_cast<std::size_t>(row - 1) * static_cast<std::size_t>(columns_) +
                     static_cast<std::size_t>(column - 1));
}

Cell& Console::cellAt(int row, int column) {
    return cells_[static_cast<std::size_t>(row - 1) * static_cast<std::size_t>(columns_) +
                  static_cast<std::size_t>(column - 1)];
}

// The wrap is deferred: a full row keeps the cursor beyond its last column
// until another byte actually follows.
void Console::putByte(char byte) {
    if (cursorColumn_ > columns_) {
        newLine();
    }
    cellAt(cursorRow_, cursorColumn_) = Cell{byte, foreground_, background_};
    ++cursorColumn_;
}

void Console::newLine() {
    cursorColumn_ = 1;
    if (cursorRow_ < areaRows()) {
        ++cursorRow_;
    } else {
        scrollArea();
    }
}

// The area moves up one row; the last row of the screen stays as it is.
void Console::scrollArea() {
    const auto rowLength = static_cast<std::ptrdiff_t>(columns_);
    const auto areaEnd = cells_.begin() + rowLength * areaRows();
    std::move(cells_.begin() + rowLength, areaEnd, cells_.begin());
    std::fill(areaEnd - rowLength, areaEnd, Cell{' ', foreground_, background_});
    ++scrolls_;
}

// Dots can come by the million; the terminal sees them once per refresh tick
// of the platform, and so at once after a quiet spell, without a clock read
// per dot.
void Console::presentIfDue() {
    if (refreshDue_.load(std::memory_order_relaxed)) {
        present();
    }
}

}  // namespace bramwick
