#include "platform/windows/windows_break_key.hpp"

#include "platform/windows/windows_api.hpp"

namespace bramwick {

namespace {

// Closing the console, logging off and shutting down still end the process.
BOOL WINAPI ignoreBreak(DWORD event) {
    return event == CTRL_C_EVENT || event == CTRL_BREAK_EVENT ? TRUE : FALSE;
}

}  // namespace

void WindowsBreakKey::switchOff() {
    // Added once: a second handler would need a second removal.
    if (!off_ && ::SetConsoleCtrlHandler(ignoreBreak, TRUE)) {
        off_ = true;
    }
}

void WindowsBreakKey::restore() {
    if (off_) {
        ::SetConsoleCtrlHandler(ignoreBreak, FALSE);
        off_ = false;
    }
}

}  // namespace bramwick
