#include "platform/windows/windows_run_mode.hpp"

#include <algorithm>

#include "platform/windows/console_calls.hpp"
#include "platform/windows/handle_writes.hpp"

namespace bramwick {

namespace {

// 25 times a second: the display looks live while dots come by the million.
constexpr unsigned refreshMilliseconds = 40;

// A console may take the mode and still print the sequences as text (Wine's
// does): a cursor move must move the cursor. The run clears the screen next.
bool movesCursorBySequence(HANDLE output) {
    CONSOLE_SCREEN_BUFFER_INFO before{};
    if (!::GetConsoleScreenBufferInfo(output, &before)) {
        return false;
    }
    writeAll(output, "\x1b[2;2H");
    CONSOLE_SCREEN_BUFFER_INFO after{};
    const bool moved = ::GetConsoleScreenBufferInfo(output, &after) &&
                       after.dwCursorPosition.X == before.srWindow.Left + 1 &&
                       after.dwCursorPosition.Y == before.srWindow.Top + 1;
    ::SetConsoleCursorPosition(output, before.dwCursorPosition);
    return moved;
}

}  // namespace

WindowsRunMode::WindowsRunMode(const TerminalFacts& facts)
    : output_(::GetStdHandle(STD_OUTPUT_HANDLE)), outputIsConsole_(facts.outputIsTerminal) {}

void WindowsRunMode::enter(RefreshTick& tick) {
    if (inRunMode_) {
        return;
    }
    if (outputIsConsole_) {
        DWORD mode = 0;
        CONSOLE_CURSOR_INFO cursor{};
        if (::GetConsoleCursorInfo(output_, &cursor)) {
            savedCursor_ = cursor;
        }
        if (::GetConsoleMode(output_, &mode)) {
            savedOutputMode_ = mode;
            const bool sequences =
                ::SetConsoleMode(
                    output_, mode | ENABLE_PROCESSED_OUTPUT | ENABLE_VIRTUAL_TERMINAL_PROCESSING) &&
                movesCursorBySequence(output_);
            if (!sequences) {
                ::SetConsoleMode(output_, mode);
                classic_ =
                    std::make_unique<ClassicConsole>(std::make_unique<ScreenBufferCalls>(output_));
            }
        }
        shownSize_ = windowSize();
    }
    refreshTimer_.start(tick, refreshMilliseconds);
    inRunMode_ = true;
}

void WindowsRunMode::leave() {
    if (!inRunMode_) {
        return;
    }
    refreshTimer_.stop();
    classic_.reset();
    if (savedOutputMode_) {
        ::SetConsoleMode(output_, *savedOutputMode_);
        savedOutputMode_.reset();
    }
    // The cursor's shape as it was, shown again.
    if (savedCursor_) {
        savedCursor_->bVisible = TRUE;
        ::SetConsoleCursorInfo(output_, &*savedCursor_);
        savedCursor_.reset();
    }
    inRunMode_ = false;
}

ScreenSize WindowsRunMode::windowSize() const {
    ScreenSize size;
    CONSOLE_SCREEN_BUFFER_INFO info{};
    if (outputIsConsole_ && ::GetConsoleScreenBufferInfo(output_, &info)) {
        size.columns = std::max(info.srWindow.Right - info.srWindow.Left + 1, 1);
        size.rows = std::max(info.srWindow.Bottom - info.srWindow.Top + 1, 1);
    }
    return size;
}

// Asked at every refresh of the display: one call to the console.
bool WindowsRunMode::takeWindowResized() {
    if (!inRunMode_ || !outputIsConsole_) {
        return false;
    }
    const ScreenSize size = windowSize();
    if (size.columns == shownSize_.columns && size.rows == shownSize_.rows) {
        return false;
    }
    shownSize_ = size;
    if (classic_ != nullptr) {
        classic_->takeWindow();
    }
    return true;
}

}  // namespace bramwick
