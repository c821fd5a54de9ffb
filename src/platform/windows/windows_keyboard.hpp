#pragma once
// Keys from the console of a Windows program, read as input events: nothing
// is echoed, and a resize of the window, an event too, draws the screen
// again.

#include "platform/windows/windows_api.hpp"

#include "platform/keyboard.hpp"
#include "platform/screen_redraw.hpp"
#include "platform/terminal.hpp"

namespace bramwick {

class WindowsKeyboard final : public Keyboard {
  public:
    // `redraw` draws a screen lost during the key wait again.
    WindowsKeyboard(const ScreenRedraw& redraw, const TerminalFacts& facts)
        : redraw_(redraw),
          input_(::GetStdHandle(STD_INPUT_HANDLE)),
          inputIsConsole_(facts.inputIsTerminal) {}

    void pauseBriefly() override { ::Sleep(100); }
    void discardTypedAhead() override;
    void waitForKey() override;

  private:
    const ScreenRedraw& redraw_;
    HANDLE input_;
    bool inputIsConsole_;
};

}  // namespace bramwick
