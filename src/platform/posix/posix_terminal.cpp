#include "platform/posix/posix_terminal.hpp"

#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/select.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdlib>
#include <ctime>
#include <string_view>
#include <utility>

#include "platform/posix/descriptor_calls.hpp"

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

// poll() is not restarted after a handler (the refresh ticks come every
// 40 ms): it is called again for the time that is left.
int pollFor(pollfd& descriptor, int milliseconds) {
    timespec start{};
    ::clock_gettime(CLOCK_MONOTONIC, &start);
    int left = milliseconds;
    for (;;) {
        const int ready = ::poll(&descriptor, 1, left);
        if (ready >= 0 || errno != EINTR) {
            return ready;
        }
        timespec now{};
        ::clock_gettime(CLOCK_MONOTONIC, &now);
        const long long elapsed =
            (now.tv_sec - start.tv_sec) * 1000LL + (now.tv_nsec - start.tv_nsec) / 1'000'000;
        if (elapsed >= milliseconds) {
            return 0;
        }
        left = milliseconds - static_cast<int>(elapsed);
    }
}

// Decided once: a job moved between foreground and background later keeps
// the output it began with.
bool inForegroundOfOutput() {
    return ::isatty(STDOUT_FILENO) == 1 && ::tcgetpgrp(STDOUT_FILENO) == ::getpgrp();
}

}  // namespace

PosixTerminal::PosixTerminal(RunSignals& signals)
    : signals_(signals), ownsTerminal_(inForegroundOfOutput()) {}

PosixTerminal::~PosixTerminal() {
    leaveRunMode();
}

bool PosixTerminal::standardInputIsTerminal() const {
    return ::isatty(STDIN_FILENO) == 1;
}

bool PosixTerminal::standardOutputIsTerminal() const {
    return ownsTerminal_;
}

bool PosixTerminal::canPlaceCursor() const {
    const char* name = std::getenv("TERM");
    return name != nullptr && *name != '\0' && std::string_view(name) != "dumb";
}

ScreenSize PosixTerminal::screenSize() const {
    ScreenSize size;
    winsize window{};
    if (::ioctl(STDOUT_FILENO, TIOCGWINSZ, &window) == 0) {
        if (window.ws_col > 0) {
            size.columns = window.ws_col;
        }
        if (window.ws_row > 0) {
            size.rows = window.ws_row;
        }
    }
    return size;
}

void PosixTerminal::writeOutput(std::string_view bytes) {
    writeAll(STDOUT_FILENO, bytes.data(), bytes.size());
}

void PosixTerminal::writeListing(std::string_view bytes) {
    writeBlock(STDOUT_FILENO, bytes);
}

void PosixTerminal::writeError(std::string_view bytes) {
    writeAll(STDERR_FILENO, bytes.data(), bytes.size());
}

bool PosixTerminal::standardErrorIsTheScreen() const {
    struct stat output {};
    struct stat error {};
    return ownsTerminal_ && ::isatty(STDERR_FILENO) == 1 && ::fstat(STDOUT_FILENO, &output) == 0 &&
           ::fstat(STDERR_FILENO, &error) == 0 && output.st_rdev == error.st_rdev;
}

bool PosixTerminal::standardOutputReachesTerminal() const {
    return ::isatty(STDOUT_FILENO) == 1;
}

bool PosixTerminal::standardErrorReachesTerminal() const {
    return ::isatty(STDERR_FILENO) == 1;
}

// The terminal that shows the display is the one whose modes change: with
// standard output redirected, or a terminal the run is in the background of,
// the terminal is left alone.
void PosixTerminal::enterRunMode(RefreshTick& tick) {
    if (inRunMode_) {
        return;
    }
    signals_.catchSignals();
    signals_.startRefreshTicks(tick, refreshMilliseconds);
    termios saved{};
    if (ownsTerminal_ && ::tcgetattr(STDOUT_FILENO, &saved) == 0) {
        signals_.takeTerminal(STDOUT_FILENO, saved, quietModes(saved));
    } else if (::isatty(STDOUT_FILENO) == 1) {
        signals_.ignoreOutputStops();
    }
    inRunMode_ = true;
}

void PosixTerminal::leaveRunMode() {
    if (!inRunMode_) {
        return;
    }
    signals_.stopRefreshTicks();
    // Modes first: a signal in between finds them restored already.
    signals_.giveBackTerminal();
    signals_.releaseSignals();
    inRunMode_ = false;
}

void PosixTerminal::setEmergencyRestore(std::string_view bytes) {
    signals_.setScreenRestore(bytes);
}

bool PosixTerminal::takeScreenLost() {
    return signals_.takeScreenLost();
}

void PosixTerminal::setRedraw(std::function<void()> redraw) {
    redraw_ = std::move(redraw);
}

void PosixTerminal::pauseBriefly() {
    timespec remaining{0, 100'000'000};
    while (::nanosleep(&remaining, &remaining) != 0 && errno == EINTR) {
    }
}

void PosixTerminal::discardTypedAhead() {
    ::tcflush(STDIN_FILENO, TCIFLUSH);
}

void PosixTerminal::waitForKey() {
    char byte = 0;
    for (;;) {
        {
            // The signals come in only during the wait itself, so that none
            // slips unseen between the drawing and the wait.
            const RunSignalsBlocked blocked;
            // Refresh ticks do not wake the wait: nothing new is drawn during it.
            sigset_t waitMask = blocked.previous();
            sigaddset(&waitMask, SIGALRM);
            int ready = 0;
            while (ready <= 0) {
                if (redraw_) {
                    redraw_();
                }
                fd_set input;
                FD_ZERO(&input);
                FD_SET(STDIN_FILENO, &input);
                ready = ::pselect(STDIN_FILENO + 1, &input, nullptr, nullptr, nullptr, &waitMask);
                if (ready < 0 && errno != EINTR) {
                    return;
                }
            }
        }
        const ssize_t got = ::read(STDIN_FILENO, &byte, 1);
        if (got == 1) {
            break;
        }
        if (got < 0 && errno == EINTR) {
            continue;
        }
        return;  // end of input or a failed read: nothing left to wait for
    }
    // A key such as an arrow sends several bytes at once; they are one press.
    constexpr int sameKeyMilliseconds = 30;
    for (int rounds = 0; rounds < 64; ++rounds) {
        pollfd input{STDIN_FILENO, POLLIN, 0};
        const int ready = pollFor(input, sameKeyMilliseconds);
        if (ready <= 0 || (input.revents & POLLIN) == 0) {
            return;
        }
        std::array<char, 64> rest;
        if (::read(STDIN_FILENO, rest.data(), rest.size()) <= 0) {
            return;
        }
    }
}

}  // namespace bramwick
