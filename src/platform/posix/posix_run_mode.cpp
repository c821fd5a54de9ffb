#include "platform/posix/posix_run_mode.hpp"

#include <termios.h>
#include <unistd.h>

namespace bramwick {

namespace {

// Keys wait silently for the key prompt instead of showing on the screen and
// moving the cursor under the display. Ctrl-C, Ctrl-Z and Ctrl-\ still raise
// their signals, but flush nothing: with the break key off, Ctrl-C must not
// throw away display output on its way to the terminal.
termios quietModes(termios modes) {
    modes.c_lflag &= ~static_cast<tcflag_t>(ECHO | ICANON);
    modes.c_lflag |= NOFLSH;
    modes.c_cc[VMIN] = 1;
    modes.c_cc[VTIME] = 0;
    return modes;
}

// 25 times a second: the display looks live while dots come by the million.
constexpr int refreshMilliseconds = 40;

}  // namespace

// The terminal that shows the display is the one whose modes change: with
// standard output redirected, or a terminal the run is in the background of,
// the terminal is left alone.
void PosixRunMode::enter(RefreshTick& tick) {
    if (inRunMode_) {
        return;
    }
    signals_.catchSignals();
    signals_.startRefreshTicks(tick, refreshMilliseconds);
    termios saved{};
    if (facts_.outputIsTerminal && ::tcgetattr(STDOUT_FILENO, &saved) == 0) {
        signals_.takeTerminal(STDOUT_FILENO, saved, quietModes(saved));
    } else if (facts_.outputReachesTerminal) {
        signals_.ignoreOutputStops();
    }
    inRunMode_ = true;
}

void PosixRunMode::leave() {
    if (!inRunMode_) {
        return;
    }
    signals_.stopRefreshTicks();
    // Modes first: a signal in between finds them restored already.
    signals_.giveBackTerminal();
    signals_.releaseSignals();
    inRunMode_ = false;
}

}  // namespace bramwick
