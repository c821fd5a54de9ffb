#include "platform/windows/windows_terminal.hpp"

#include <algorithm>
#include <utility>

#include "platform/windows/console_calls.hpp"
#include "platform/windows/handle_writes.hpp"
#include "platform/windows/windows_error_mapping.hpp"

namespace bramwick {

namespace {

// 25 times a second: the display looks live while dots come by the million.
constexpr unsigned refreshMilliseconds = 40;

bool isConsole(HANDLE handle) {
    DWORD mode = 0;
    return handle != nullptr && handle != INVALID_HANDLE_VALUE && ::GetConsoleMode(handle, &mode);
}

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

// A key that makes no character of its own on a PC keyboard is no key press.
bool isShiftKey(WORD key) {
    switch (key) {
        case VK_SHIFT:
        case VK_CONTROL:
        case VK_MENU:
        case VK_CAPITAL:
        case VK_NUMLOCK:
        case VK_SCROLL:
        case VK_LWIN:
        case VK_RWIN:
            return true;
        default:
            return false;
    }
}

}  // namespace

WindowsTerminal::WindowsTerminal()
    : input_(::GetStdHandle(STD_INPUT_HANDLE)),
      output_(::GetStdHandle(STD_OUTPUT_HANDLE)),
      error_(::GetStdHandle(STD_ERROR_HANDLE)),
      inputIsConsole_(isConsole(input_)),
      outputIsConsole_(isConsole(output_)) {}

WindowsTerminal::~WindowsTerminal() {
    leaveRunMode();
}

bool WindowsTerminal::standardInputIsTerminal() const {
    return inputIsConsole_;
}

bool WindowsTerminal::standardOutputIsTerminal() const {
    return outputIsConsole_;
}

// Every console places its cursor, through sequences or through calls.
bool WindowsTerminal::canPlaceCursor() const {
    return outputIsConsole_;
}

ScreenSize WindowsTerminal::screenSize() const {
    ScreenSize size;
    CONSOLE_SCREEN_BUFFER_INFO info{};
    if (outputIsConsole_ && ::GetConsoleScreenBufferInfo(output_, &info)) {
        size.columns = std::max(info.srWindow.Right - info.srWindow.Left + 1, 1);
        size.rows = std::max(info.srWindow.Bottom - info.srWindow.Top + 1, 1);
    }
    return size;
}

void WindowsTerminal::writeOutput(std::string_view bytes) {
    if (classic_ != nullptr) {
        classic_->write(bytes);
    } else {
        writeAll(output_, bytes);
    }
}

void WindowsTerminal::writeListing(std::string_view bytes) {
    constexpr Operation writing = Operation::WriteBlock;
    while (!bytes.empty()) {
        DWORD written = 0;
        const auto count = static_cast<DWORD>(std::min<std::size_t>(bytes.size(), 1u << 20));
        if (!::WriteFile(output_, bytes.data(), count, &written, nullptr)) {
            raiseLastError(writing);
        }
        if (written == 0) {
            throw RunError(ErrorNumber::DiskFull, writing);
        }
        bytes.remove_prefix(written);
    }
}

void WindowsTerminal::writeError(std::string_view bytes) {
    writeAll(error_, bytes);
}

// A process has one console: standard error on it is on the screen's.
bool WindowsTerminal::standardErrorIsTheScreen() const {
    return outputIsConsole_ && isConsole(error_);
}

bool WindowsTerminal::standardOutputReachesTerminal() const {
    return outputIsConsole_;
}

bool WindowsTerminal::standardErrorReachesTerminal() const {
    return isConsole(error_);
}

void WindowsTerminal::enterRunMode(RefreshTick& tick) {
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
        shownSize_ = screenSize();
    }
    refreshTimer_.start(tick, refreshMilliseconds);
    inRunMode_ = true;
}

void WindowsTerminal::leaveRunMode() {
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

// Nothing stops a Windows console program from outside without taking its
// console away too (see the header): there is no moment to write these.
void WindowsTerminal::setEmergencyRestore(std::string_view) {}

// Asked at every refresh of the display: one call to the console.
bool WindowsTerminal::takeScreenLost() {
    if (!inRunMode_ || !outputIsConsole_) {
        return false;
    }
    const ScreenSize size = screenSize();
    if (size.columns == shownSize_.columns && size.rows == shownSize_.rows) {
        return false;
    }
    shownSize_ = size;
    if (classic_ != nullptr) {
        classic_->takeWindow();
    }
    return true;
}

void WindowsTerminal::setRedraw(std::function<void()> redraw) {
    redraw_ = std::move(redraw);
}

void WindowsTerminal::pauseBriefly() {
    ::Sleep(100);
}

void WindowsTerminal::discardTypedAhead() {
    if (inputIsConsole_) {
        ::FlushConsoleInputBuffer(input_);
    }
}

// ReadConsoleInput takes the key as an event: nothing is echoed, and a
// resize of the window, an event too, draws the screen again.
void WindowsTerminal::waitForKey() {
    if (!inputIsConsole_) {
        return;
    }
    for (;;) {
        if (redraw_) {
            redraw_();
        }
        INPUT_RECORD record{};
        DWORD count = 0;
        if (!::ReadConsoleInputW(input_, &record, 1, &count) || count == 0) {
            return;  // nothing left to wait for
        }
        if (record.EventType == KEY_EVENT && record.Event.KeyEvent.bKeyDown &&
            !isShiftKey(record.Event.KeyEvent.wVirtualKeyCode)) {
            return;
        }
    }
}

}  // namespace bramwick
