#include "platform/posix/posix_keyboard.hpp"

#include <poll.h>
#include <signal.h>
#include <sys/select.h>
#include <termios.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <ctime>

#include "platform/posix/run_signals.hpp"

namespace bramwick {

namespace {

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

}  // namespace

void PosixKeyboard::pauseBriefly() {
    timespec remaining{0, 100'000'000};
    while (::nanosleep(&remaining, &remaining) != 0 && errno == EINTR) {
    }
}

void PosixKeyboard::discardTypedAhead() {
    ::tcflush(STDIN_FILENO, TCIFLUSH);
}

void PosixKeyboard::waitForKey() {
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
                redraw_();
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
