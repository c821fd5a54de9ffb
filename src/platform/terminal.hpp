#pragma once
// Standard input and output and the terminal behind them: raw bytes out, the
// screen's size, and the key wait of the failure prompt.

#include <functional>
#include <string_view>

#include "platform/refresh_tick.hpp"

namespace bramwick {

struct ScreenSize {
    int columns = 80;
    int rows = 25;
};

class Terminal {
  public:
    virtual ~Terminal() = default;

    virtual bool standardInputIsTerminal() const = 0;
    virtual bool standardOutputIsTerminal() const = 0;
    // False for a terminal that cannot place its cursor (TERM=dumb and the like).
    virtual bool canPlaceCursor() const = 0;
    virtual ScreenSize screenSize() const = 0;

    // Bytes to standard output, unchanged and unbuffered by the caller's view:
    // they have left the process when this returns.
    virtual void writeOutput(std::string_view bytes) = 0;
    // The same for what a listing run, the usage or the version prints, the
    // product: a write that fails raises its RunError instead of giving up
    // quietly.
    virtual void writeListing(std::string_view bytes) = 0;
    // The same for standard error: the lines that say more of a failure, or
    // of a command line that is refused.
    virtual void writeError(std::string_view bytes) = 0;
    // True when standard error leads to the very terminal that shows the
    // screen, where a line of its own would land in the display.
    virtual bool standardErrorIsTheScreen() const = 0;
    // True when bytes written to standard output, or to standard error, reach
    // a terminal, the run's own or not: one that may act on the C1 controls
    // (0x80-0x9F) among them, as on the others.
    virtual bool standardOutputReachesTerminal() const = 0;
    virtual bool standardErrorReachesTerminal() const = 0;
    // The line end of text for a reader (the usage, the version, a listing,
    // the lines on standard error): the platform's own, LF or CR LF, so that
    // a file that gets both standard output and standard error has one kind.
    // The screen and the report keep their DOS line ends.
    virtual std::string_view textLineEnd() const = 0;

    // For the length of a run, when standard output is a terminal: keys typed
    // on it are kept, not echoed, until the key prompt reads or discards them.
    // Left again on leaveRunMode(), and for as long as a signal has stopped
    // the process or when one ends it. Until then `tick` is marked about
    // every 40 ms.
    virtual void enterRunMode(RefreshTick& tick) = 0;
    virtual void leaveRunMode() = 0;
    // Bytes written to standard output if a signal ends or stops the process
    // during the run, before the terminal modes are restored (cursor shown,
    // scroll region reset).
    virtual void setEmergencyRestore(std::string_view bytes) = 0;

    // True once after the screen stopped showing what was drawn on it: the
    // process was stopped and continued, or the terminal changed its size
    // (screenSize() tells the new one).
    virtual bool takeScreenLost() = 0;
    // Called when a signal interrupts waitForKey(), so that a screen lost
    // meanwhile is drawn again; empty for nothing to draw.
    virtual void setRedraw(std::function<void()> redraw) = 0;

    // The key prompt's parts: a short pause, typed-ahead keys thrown away, and
    // one key press waited for without echo.
    virtual void pauseBriefly() = 0;
    virtual void discardTypedAhead() = 0;
    virtual void waitForKey() = 0;
};

}  // namespace bramwick
