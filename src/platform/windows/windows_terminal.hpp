#pragma once
// Standard input and output of a Windows console program and the console
// behind them. The display's ANSI sequences go to the console as they are
// where it processes them (virtual-terminal mode), and through the classic
// console calls where it does not. Keys typed during a run stay in the
// console's input buffer, unshown, until the key prompt reads or discards
// them.
//
// No signal stops or continues a Windows console program, so the screen is
// lost only when the console window changes its size; and what ends the
// process from outside (its console closed) takes the screen with it, so
// there is no emergency restore to write.

#include "platform/windows/windows_api.hpp"

#include <functional>
#include <memory>
#include <optional>
#include <string_view>

#include "platform/terminal.hpp"
#include "platform/windows/classic_console.hpp"
#include "platform/windows/refresh_timer.hpp"

namespace bramwick {

class WindowsTerminal final : public Terminal {
  public:
    WindowsTerminal();
    ~WindowsTerminal() override;
    WindowsTerminal(const WindowsTerminal&) = delete;
    WindowsTerminal& operator=(const WindowsTerminal&) = delete;

    bool standardInputIsTerminal() const override;
    bool standardOutputIsTerminal() const override;
    bool canPlaceCursor() const override;
    ScreenSize screenSize() const override;

    void writeOutput(std::string_view bytes) override;
    void writeListing(std::string_view bytes) override;
    void writeError(std::string_view bytes) override;
    bool standardErrorIsTheScreen() const override;
    bool standardOutputReachesTerminal() const override;
    bool standardErrorReachesTerminal() const override;
    // As Windows' own text files and tools end their lines.
    std::string_view textLineEnd() const override { return "\r\n"; }

    void enterRunMode(RefreshTick& tick) override;
    void leaveRunMode() override;
    void setEmergencyRestore(std::string_view bytes) override;

    bool takeScreenLost() override;
    void setRedraw(std::function<void()> redraw) override;

    void pauseBriefly() override;
    void discardTypedAhead() override;
    void waitForKey() override;

  private:
    HANDLE input_;
    HANDLE output_;
    HANDLE error_;
    bool inputIsConsole_;
    bool outputIsConsole_;
    bool inRunMode_ = false;
    std::optional<DWORD> savedOutputMode_;
    std::optional<CONSOLE_CURSOR_INFO> savedCursor_;
    std::unique_ptr<ClassicConsole> classic_;  // while in run mode without VT processing
    ScreenSize shownSize_;
    RefreshTimer refreshTimer_;
    std::function<void()> redraw_;
};

}  // namespace bramwick
