#include "run/console.hpp"

#include <algorithm>

#include "run/screen_renderer.hpp"

namespace bramwick {

namespace {

// Plain output held before it goes out.
constexpr std::size_t plainBufferSize = 64 * 1024;

}  // namespace

Console::Console(const Terminal& terminal, RefreshTick& tick)
    : output_(terminal.streams),
      display_(terminal.display),
      refreshTick_(tick),
      // One column and a scrolling area of one row are the least that works.
      cells_(std::clamp(display_.screenSize().columns, 1, mostColumns),
             std::clamp(display_.screenSize().rows, 2, mostRows)) {
    if (terminal.facts.outputIsTerminal && terminal.facts.canPlaceCursor) {
        renderer_ = std::make_unique<ScreenRenderer>(output_, display_, columns(), rows());
        // The key prompt's wait is the one long stretch without a present().
        display_.setRedraw([this] { present(); });
    }
}

Console::~Console() {
    present();
    if (renderer_ != nullptr) {
        display_.setRedraw({});
    }
}

void Console::clearScreen() {
    const Cell blank{' ', foreground_, background_};
    cells_.fill(blank);
    cursorRow_ = 1;
    cursorColumn_ = 1;
    cleared_ = true;
    clearedAs_ = blank;
    scrolls_ = 0;
    present();
}

void Console::placeCursor(int row, int column) {
    cursorRow_ = std::clamp(row, 1, areaRows());
    cursorColumn_ = std::clamp(column, 1, columns());
}

void Console::setForeground(int colour) {
    foreground_ = static_cast<std::uint8_t>(colour & 0x0F);
}

// The wrap is deferred: a full row keeps the cursor beyond its last column
// until another byte actually follows.
inline void Console::putByte(char byte) {
    if (cursorColumn_ > columns()) {
        newLine();
    }
    cells_.at(cursorRow_, cursorColumn_) = Cell{byte, foreground_, background_};
    ++cursorColumn_;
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

void Console::writeDots(std::uint64_t count) {
    const Cell dot{'.', foreground_, background_};
    while (count > 0) {
        if (cursorColumn_ > columns()) {
            newLine();
        }
        const auto width = static_cast<std::uint64_t>(columns());
        if (cursorColumn_ == 1 && cursorRow_ == areaRows() &&
            count / width >= static_cast<std::uint64_t>(areaRows())) {
            passOverDotRows(count / width);
            count %= width;
            continue;
        }
        const auto run = static_cast<int>(std::min<std::uint64_t>(
            count, static_cast<std::uint64_t>(columns() - cursorColumn_ + 1)));
        std::fill_n(&cells_.at(cursorRow_, cursorColumn_), run, dot);
        cursorColumn_ += run;
        count -= static_cast<std::uint64_t>(run);
        if (renderer_ == nullptr) {
            plainBytes_.append(static_cast<std::size_t>(run), '.');
        }
        presentIfDue();
    }
}

void Console::writeStandardOutput(std::string_view bytes) {
    for (const char byte : bytes) {
        if (byte == '\r') {
            cursorColumn_ = 1;
        } else if (byte == '\n') {
            const int column = std::min(cursorColumn_, columns());
            newLine();
            cursorColumn_ = column;
        } else {
            putByte(byte);
        }
    }
    // Plain bytes go out as they are, after what is held: nothing to allocate
    // for the report of memory that ran out.
    present();
    if (renderer_ == nullptr) {
        output_.writeOutput(bytes);
    }
}

void Console::present() {
    if (renderer_ != nullptr) {
        ScreenChanges changes;
        changes.cleared = cleared_;
        changes.clearForeground = clearedAs_.foreground;
        changes.clearBackground = clearedAs_.background;
        changes.scrolls = scrolls_;
        renderer_->present(view(), changes);
        cleared_ = false;
        scrolls_ = 0;
    } else if (!plainBytes_.empty()) {
        output_.writeOutput(plainBytes_);
        plainBytes_.clear();
    }
    // Cleared after the write: a slow terminal is not sent the next screen
    // the moment it has taken this one.
    refreshTick_.take();
}

void Console::restoreTerminal() {
    present();
    if (renderer_ != nullptr) {
        renderer_->restore(view());
    }
}

void Console::newLine() {
    cursorColumn_ = 1;
    if (cursorRow_ < areaRows()) {
        ++cursorRow_;
    } else {
        cells_.scrollArea(Cell{' ', foreground_, background_});
        ++scrolls_;
    }
}

void Console::passOverDotRows(std::uint64_t rows) {
    const Cell dot{'.', foreground_, background_};
    const auto area = static_cast<std::uint64_t>(areaRows());
    // As if each row but the first had scrolled the area and filled its last row.
    cells_.fillAreaScrolled(dot, rows - 1);
    // The terminal draws no more scrolls than the area has rows.
    scrolls_ = static_cast<int>(
        std::min<std::uint64_t>(static_cast<std::uint64_t>(scrolls_) + rows - 1, area));
    cursorColumn_ = columns() + 1;
    if (renderer_ == nullptr) {
        for (std::uint64_t dots = rows * static_cast<std::uint64_t>(columns()); dots > 0;) {
            const std::size_t room = std::max<std::size_t>(plainBufferSize - plainBytes_.size(), 1);
            const auto now = static_cast<std::size_t>(std::min<std::uint64_t>(dots, room));
            plainBytes_.append(now, '.');
            dots -= now;
            presentIfDue();
        }
    }
    presentIfDue();
}

// Dots can come by the million; the terminal sees them once per refresh tick
// of the platform, and so at once after a quiet spell, without a clock read
// per dot. Plain output also goes once it fills a buffer, so that what is
// held does not grow with the speed of the scan.
void Console::presentIfDue() {
    if (refreshTick_.due() || plainBytes_.size() >= plainBufferSize) {
        present();
    }
}

}  // namespace bramwick
