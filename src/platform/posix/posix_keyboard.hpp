#pragma once
// Keys from a POSIX terminal on standard input, read without echo in the
// run mode's termios modes (PosixRunMode).

#include "platform/keyboard.hpp"
#include "platform/screen_redraw.hpp"

namespace bramwick {

class PosixKeyboard final : public Keyboard {
  public:
    // `redraw` draws a screen lost during the key wait again.
    explicit PosixKeyboard(const ScreenRedraw& redraw) : redraw_(redraw) {}

    void pauseBriefly() override;
    void discardTypedAhead() override;
    void waitForKey() override;

  private:
    const ScreenRedraw& redraw_;
};

}  // namespace bramwick
