#include "platform/windows/windows_keyboard.hpp"

namespace bramwick {

namespace {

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

void WindowsKeyboard::discardTypedAhead() {
    if (inputIsConsole_) {
        ::FlushConsoleInputBuffer(input_);
    }
}

void WindowsKeyboard::waitForKey() {
    if (!inputIsConsole_) {
        return;
    }
    for (;;) {
        redraw_();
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
