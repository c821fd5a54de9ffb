#pragma once
// The key prompt's parts: a short pause, typed-ahead keys thrown away, and
// one key press waited for without echo.

namespace bramwick {

class Keyboard {
  public:
    virtual ~Keyboard() = default;

    virtual void pauseBriefly() = 0;
    virtual void discardTypedAhead() = 0;
    // Draws a lost screen again meanwhile (Display::setRedraw).
    virtual void waitForKey() = 0;
};

}  // namespace bramwick
