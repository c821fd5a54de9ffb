#pragma once
// The screen that a run draws on the terminal of standard output (its bytes
// go out as standard output's): its size, and what the platform sees happen
// to it while the run mode lasts.

#include <functional>
#include <string_view>

namespace bramwick {

struct ScreenSize {
    int columns = 80;
    int rows = 25;
};

class Display {
  public:
    virtual ~Display() = default;

    virtual ScreenSize screenSize() const = 0;
    // True once after the screen stopped showing what was drawn on it: the
    // process was stopped and continued, or the terminal changed its size
    // (screenSize() tells the new one).
    virtual bool takeScreenLost() = 0;
    // Bytes written to standard output if a signal ends or stops the process
    // during the run, before the terminal modes are restored (cursor shown,
    // scroll region reset).
    virtual void setEmergencyRestore(std::string_view bytes) = 0;
    // Called when a signal interrupts the key wait, so that a screen lost
    // meanwhile is drawn again; empty for nothing to draw.
    virtual void setRedraw(std::function<void()> redraw) = 0;
};

}  // namespace bramwick
