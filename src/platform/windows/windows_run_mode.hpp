#pragma once
// The run mode of a Windows console program. The display's ANSI sequences go
// to the console as they are where it processes them (virtual-terminal
// mode), and through the classic console calls where it does not. Keys typed
// during a run stay in the console's input buffer, unshown, until the key
// prompt reads or discards them.
//
// No signal stops or continues a Windows console program, so the screen is
// lost only when the console window changes its size.

#include "platform/windows/windows_api.hpp"

#include <memory>
#include <optional>

#include "platform/display.hpp"
#include "platform/run_mode.hpp"
#include "platform/terminal.hpp"
#include "platform/windows/classic_console.hpp"
#include "platform/windows/refresh_timer.hpp"

namespace bramwick {

class WindowsRunMode final : public RunMode {
  public:
    explicit WindowsRunMode(const TerminalFacts& facts);
    ~WindowsRunMode() override { leave(); }
    WindowsRunMode(const WindowsRunMode&) = delete;
    WindowsRunMode& operator=(const WindowsRunMode&) = delete;

    void enter(RefreshTick& tick) override;
    void leave() override;

    // The console window's size; 80 by 25 where standard output is no console.
    ScreenSize windowSize() const;
    // True once after the window changed its size during the run mode.
    bool takeWindowResized();
    // Where standard output's bytes go while in run mode on a console that
    // does not process the sequences itself; null otherwise.
    ClassicConsole* classicConsole() { return classic_.get(); }

  private:
    HANDLE output_;
    bool outputIsConsole_;
    bool inRunMode_ = false;
    std::optional<DWORD> savedOutputMode_;
    std::optional<CONSOLE_CURSOR_INFO> savedCursor_;
    std::unique_ptr<ClassicConsole> classic_;
    ScreenSize shownSize_;
    RefreshTimer refreshTimer_;
};

}  // namespace bramwick
