#include "platform/posix/posix_terminal.hpp"

#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <ctime>
#include <string_view>

namespace bramwick {

struct PosixRunMode {
    struct CaughtSignal {
        int number;
        bool installed = false;
        struct sigaction previous {};
    };

    bool active = false;
    bool modesSaved = false;
    termios savedModes{};
    std::array<CaughtSignal, 2> caught{{{SIGTERM}, {SIGHUP}}};
    // Fixed storage: the handler may neither allocate nor follow a moving buffer.
    std::array<char, 128> emergencyBytes{};
    std::size_t emergencyLength = 0;
};

namespace {

// The one pointer a signal handler has: the run mode to undo, set only while
// the handlers are installed.
std::atomic<PosixRunMode*> interruptedRunMode{nullptr};

void writeAllTo(int fd, const char* bytes, std::size_t length) {
    while (length > 0) {
        const ssize_t written = ::write(fd, bytes, length);
        if (written > 0) {
            bytes += written;
            length -= static_cast<std::size_t>(written);
        } else if (written < 0 && errno == EINTR) {
            continue;
        } else if (written < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            pollfd ready{fd, POLLOUT, 0};
            ::poll(&ready, 1, -1);
        } else {
            // Nobody is left to tell that the console's output is gone.
            return;
        }
    }
}

// Only async-signal-safe calls: write, tcsetattr, sigaction, raise.
void restoreAndReraise(int signalNumber) {
    const int savedErrno = errno;
    PosixRunMode* mode = interruptedRunMode.load();
    if (mode != nullptr) {
        writeAllTo(STDOUT_FILENO, mode->emergencyBytes.data(), mode->emergencyLength);
        if (mode->modesSaved) {
            ::tcsetattr(STDIN_FILENO, TCSANOW, &mode->savedModes);
        }
        for (const PosixRunMode::CaughtSignal& signal : mode->caught) {
            if (signal.number == signalNumber && signal.installed) {
                ::sigaction(signalNumber, &signal.previous, nullptr);
            }
        }
    }
    // Delivered with the previous disposition once this handler returns.
    ::raise(signalNumber);
    errno = savedErrno;
}

// Keeps the handler away while the state it reads is being changed.
class CaughtSignalsBlocked {
  public:
    CaughtSignalsBlocked() {
        sigset_t blocked;
        sigemptyset(&blocked);
        sigaddset(&blocked, SIGTERM);
        sigaddset(&blocked, SIGHUP);
        ::sigprocmask(SIG_BLOCK, &blocked, &previous_);
    }
    ~CaughtSignalsBlocked() { ::sigprocmask(SIG_SETMASK, &previous_, nullptr); }
    CaughtSignalsBlocked(const CaughtSignalsBlocked&) = delete;
    CaughtSignalsBlocked& operator=(const CaughtSignalsBlocked&) = delete;

  private:
    sigset_t previous_;
};

bool isIgnored(const struct sigaction& action) {
    return (action.sa_flags & SA_SIGINFO) == 0 && action.sa_handler == SIG_IGN;
}

}  // namespace

PosixTerminal::PosixTerminal() : runMode_(std::make_unique<PosixRunMode>()) {}

PosixTerminal::~PosixTerminal() {
    leaveRunMode();
}

bool PosixTerminal::standardInputIsTerminal() const {
    return ::isatty(STDIN_FILENO) == 1;
}

bool PosixTerminal::standardOutputIsTerminal() const {
    return ::isatty(STDOUT_FILENO) == 1;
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
    writeAllTo(STDOUT_FILENO, bytes.data(), bytes.size());
}

void PosixTerminal::enterRunMode() {
    PosixRunMode& mode = *runMode_;
    if (mode.active) {
        return;
    }
    termios quiet{};
    {
        const CaughtSignalsBlocked blocked;
        if (::isatty(STDIN_FILENO) == 1 && ::tcgetattr(STDIN_FILENO, &mode.savedModes) == 0) {
            mode.modesSaved = true;
            quiet = mode.savedModes;
        }
        interruptedRunMode.store(&mode);
        for (PosixRunMode::CaughtSignal& signal : mode.caught) {
            struct sigaction catcher {};
            catcher.sa_handler = restoreAndReraise;
            sigemptyset(&catcher.sa_mask);
            sigaddset(&catcher.sa_mask, SIGTERM);
            sigaddset(&catcher.sa_mask, SIGHUP);
            // A signal that was ignored (nohup) stays ignored.
            if (::sigaction(signal.number, nullptr, &signal.previous) == 0 &&
                !isIgnored(signal.previous)) {
                signal.installed = ::sigaction(signal.number, &catcher, nullptr) == 0;
            }
        }
        mode.active = true;
    }
    // Typed keys wait silently for the key prompt instead of showing on the screen.
    if (mode.modesSaved) {
        quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO | ICANON);
        quiet.c_cc[VMIN] = 1;
        quiet.c_cc[VTIME] = 0;
        ::tcsetattr(STDIN_FILENO, TCSANOW, &quiet);
    }
}

void PosixTerminal::leaveRunMode() {
    PosixRunMode& mode = *runMode_;
    if (!mode.active) {
        return;
    }
    // Modes first: a signal in between finds them restored already.
    if (mode.modesSaved) {
        ::tcsetattr(STDIN_FILENO, TCSANOW, &mode.savedModes);
    }
    const CaughtSignalsBlocked blocked;
    for (PosixRunMode::CaughtSignal& signal : mode.caught) {
        if (signal.installed) {
            ::sigaction(signal.number, &signal.previous, nullptr);
            signal.installed = false;
        }
    }
    interruptedRunMode.store(nullptr);
    mode.modesSaved = false;
    mode.active = false;
}

void PosixTerminal::setEmergencyRestore(std::string_view bytes) {
    PosixRunMode& mode = *runMode_;
    const CaughtSignalsBlocked blocked;
    mode.emergencyLength = std::min(bytes.size(), mode.emergencyBytes.size());
    std::copy_n(bytes.data(), mode.emergencyLength, mode.emergencyBytes.data());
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
        const int ready = ::poll(&input, 1, sameKeyMilliseconds);
        if (ready < 0 && errno == EINTR) {
            continue;
        }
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
