#include "platform/posix/run_signals.hpp"

#include <sys/time.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>

#include "platform/posix/descriptor_calls.hpp"

namespace bramwick {

namespace {

void endRun(int signalNumber);
void stopRun(int signalNumber);
void continueRun(int signalNumber);
void noteResize(int signalNumber);
void noteRefreshDue(int signalNumber);

struct CaughtSignal {
    int number;
    void (*handler)(int);
    bool installed = false;
    struct sigaction previous {};
};

struct IgnoredSignal {
    int number;
    bool ignoring = false;
    struct sigaction previous {};
};

}  // namespace

// Fixed storage throughout: a handler may neither allocate nor follow a
// buffer that moves. The ordinary code changes it only with the signals
// held off (RunSignalsBlocked), and the handlers hold each other off.
struct RunSignalState {
    std::array<CaughtSignal, 6> caught{{{SIGTERM, endRun},
                                        {SIGHUP, endRun},
                                        {SIGQUIT, endRun},
                                        {SIGTSTP, stopRun},
                                        {SIGCONT, continueRun},
                                        {SIGWINCH, noteResize}}};
    // Ignored by the ordinary code alone, so the handlers never look at them.
    std::array<IgnoredSignal, 2> ignored{{{SIGPIPE}, {SIGXFSZ}}};
    IgnoredSignal outputStops{SIGTTOU};

    int terminal = -1;
    termios savedModes{};
    termios quietModes{};
    bool terminalAway = false;  // given back for a stop, not yet taken again
    std::array<char, 128> restoreBytes{};
    std::size_t restoreLength = 0;
    std::atomic<bool> screenLost{false};
    std::atomic<RefreshTick*> refreshTick{nullptr};

    // Outside `caught`: SIGALRM is never held off, so that no tick is left
    // pending when the disposition from before comes back (by default it
    // would end the process).
    struct RefreshTicks {
        bool running = false;
        struct sigaction previousAction {};
        itimerval previousTimer{};
    } ticks;

    SignalCleanup* cleanup = nullptr;
};

namespace {

static_assert(std::atomic<bool>::is_always_lock_free);
static_assert(std::atomic<RunSignalState*>::is_always_lock_free);
static_assert(std::atomic<RefreshTick*>::is_always_lock_free);

// The one pointer the handlers have: set only while a RunSignals catches.
std::atomic<RunSignalState*> caughtBy{nullptr};

void addCaughtSignals(sigset_t& set) {
    for (const int number : {SIGTERM, SIGHUP, SIGQUIT, SIGTSTP, SIGCONT, SIGWINCH}) {
        sigaddset(&set, number);
    }
}

struct sigaction catcherFor(void (*handler)(int)) {
    struct sigaction catcher {};
    catcher.sa_handler = handler;
    sigemptyset(&catcher.sa_mask);
    addCaughtSignals(catcher.sa_mask);
    // Restoring the modes from the background must not stop the process.
    sigaddset(&catcher.sa_mask, SIGTTOU);
    // Reads and writes of the run go on; the key wait polls, which a handler
    // still interrupts.
    catcher.sa_flags = SA_RESTART;
    return catcher;
}

bool isIgnored(const struct sigaction& action) {
    return (action.sa_flags & SA_SIGINFO) == 0 && action.sa_handler == SIG_IGN;
}

void ignore(IgnoredSignal& signal) {
    if (signal.ignoring) {
        return;
    }
    struct sigaction ignoring {};
    ignoring.sa_handler = SIG_IGN;
    sigemptyset(&ignoring.sa_mask);
    signal.ignoring = ::sigaction(signal.number, &ignoring, &signal.previous) == 0;
}

void stopIgnoring(IgnoredSignal& signal) {
    if (signal.ignoring) {
        ::sigaction(signal.number, &signal.previous, nullptr);
        signal.ignoring = false;
    }
}

// The handlers' own steps: async-signal-safe calls only.

void giveBack(RunSignalState& state) {
    if (state.terminal < 0 || state.terminalAway) {
        return;
    }
    writeAll(state.terminal, state.restoreBytes.data(), state.restoreLength);
    ::tcsetattr(state.terminal, TCSANOW, &state.savedModes);
    state.terminalAway = true;
}

// In the background the terminal is the shell's: it stays given back until
// the process is continued in the foreground.
void takeAgain(RunSignalState& state) {
    if (state.terminal < 0 || !state.terminalAway || ::tcgetpgrp(state.terminal) != ::getpgrp()) {
        return;
    }
    ::tcsetattr(state.terminal, TCSANOW, &state.quietModes);
    state.terminalAway = false;
    state.screenLost.store(true);
}

void endRun(int signalNumber) {
    const int savedErrno = errno;
    if (RunSignalState* state = caughtBy.load()) {
        if (state->cleanup != nullptr) {
            state->cleanup->cleanUp();
        }
        giveBack(*state);
        for (const CaughtSignal& signal : state->caught) {
            if (signal.number == signalNumber && signal.installed) {
                ::sigaction(signalNumber, &signal.previous, nullptr);
            }
        }
    }
    // Held off until this handler returns, then delivered as before the run.
    ::raise(signalNumber);
    errno = savedErrno;
}

void stopRun(int signalNumber) {
    const int savedErrno = errno;
    RunSignalState* state = caughtBy.load();
    if (state != nullptr) {
        giveBack(*state);
    }
    struct sigaction stop {};
    stop.sa_handler = SIG_DFL;
    sigemptyset(&stop.sa_mask);
    ::sigaction(signalNumber, &stop, nullptr);
    sigset_t only;
    sigemptyset(&only);
    sigaddset(&only, signalNumber);
    // The process stops inside raise(); in an orphaned process group the
    // stop is refused and raise() returns at once.
    ::sigprocmask(SIG_UNBLOCK, &only, nullptr);
    ::raise(signalNumber);
    ::sigprocmask(SIG_BLOCK, &only, nullptr);
    const struct sigaction catcher = catcherFor(stopRun);
    ::sigaction(signalNumber, &catcher, nullptr);
    if (state != nullptr) {
        takeAgain(*state);
    }
    errno = savedErrno;
}

void continueRun(int /*signalNumber*/) {
    const int savedErrno = errno;
    if (RunSignalState* state = caughtBy.load()) {
        takeAgain(*state);
    }
    errno = savedErrno;
}

void noteResize(int /*signalNumber*/) {
    if (RunSignalState* state = caughtBy.load()) {
        state->screenLost.store(true);
    }
}

void noteRefreshDue(int /*signalNumber*/) {
    if (RunSignalState* state = caughtBy.load()) {
        if (RefreshTick* tick = state->refreshTick.load()) {
            tick->mark();
        }
    }
}

}  // namespace

RunSignalsBlocked::RunSignalsBlocked() {
    sigset_t blocked;
    sigemptyset(&blocked);
    addCaughtSignals(blocked);
    ::sigprocmask(SIG_BLOCK, &blocked, &previous_);
}

RunSignalsBlocked::~RunSignalsBlocked() {
    ::sigprocmask(SIG_SETMASK, &previous_, nullptr);
}

RunSignals::RunSignals(SignalCleanup* cleanup) : state_(std::make_unique<RunSignalState>()) {
    state_->cleanup = cleanup;
}

RunSignals::~RunSignals() {
    stopRefreshTicks();
    releaseSignals();
}

void RunSignals::catchSignals() {
    const RunSignalsBlocked blocked;
    RunSignalState* none = nullptr;
    if (!caughtBy.compare_exchange_strong(none, state_.get())) {
        return;
    }
    for (CaughtSignal& signal : state_->caught) {
        const struct sigaction catcher = catcherFor(signal.handler);
        if (::sigaction(signal.number, nullptr, &signal.previous) == 0 &&
            !isIgnored(signal.previous)) {
            signal.installed = ::sigaction(signal.number, &catcher, nullptr) == 0;
        }
    }
    for (IgnoredSignal& signal : state_->ignored) {
        ignore(signal);
    }
}

void RunSignals::ignoreOutputStops() {
    if (caughtBy.load() == state_.get()) {
        ignore(state_->outputStops);
    }
}

void RunSignals::releaseSignals() {
    const RunSignalsBlocked blocked;
    if (caughtBy.load() != state_.get()) {
        return;
    }
    for (CaughtSignal& signal : state_->caught) {
        if (signal.installed) {
            ::sigaction(signal.number, &signal.previous, nullptr);
            signal.installed = false;
        }
    }
    for (IgnoredSignal& signal : state_->ignored) {
        stopIgnoring(signal);
    }
    stopIgnoring(state_->outputStops);
    caughtBy.store(nullptr);
}

void RunSignals::takeTerminal(int fd, const termios& saved, const termios& quiet) {
    const RunSignalsBlocked blocked;
    RunSignalState& state = *state_;
    state.terminal = fd;
    state.savedModes = saved;
    state.quietModes = quiet;
    state.terminalAway = false;
    ::tcsetattr(fd, TCSANOW, &quiet);
}

void RunSignals::giveBackTerminal() {
    const RunSignalsBlocked blocked;
    RunSignalState& state = *state_;
    // Given back for a stop already: the shell has had the terminal since.
    if (state.terminal >= 0 && !state.terminalAway) {
        ::tcsetattr(state.terminal, TCSANOW, &state.savedModes);
    }
    state.terminal = -1;
    state.terminalAway = false;
    state.restoreLength = 0;
}

void RunSignals::setScreenRestore(std::string_view bytes) {
    const RunSignalsBlocked blocked;
    RunSignalState& state = *state_;
    state.restoreLength = std::min(bytes.size(), state.restoreBytes.size());
    std::copy_n(bytes.data(), state.restoreLength, state.restoreBytes.data());
}

bool RunSignals::takeScreenLost() {
    return state_->screenLost.exchange(false);
}

// Ticks only while this RunSignals catches: the handler finds its state
// through the same pointer as the others.
void RunSignals::startRefreshTicks(RefreshTick& tick, int milliseconds) {
    RunSignalState::RefreshTicks& ticks = state_->ticks;
    if (ticks.running || caughtBy.load() != state_.get()) {
        return;
    }
    struct sigaction handler {};
    handler.sa_handler = noteRefreshDue;
    sigemptyset(&handler.sa_mask);
    // Reads and writes go on across a tick; waits that poll see EINTR.
    handler.sa_flags = SA_RESTART;
    if (::sigaction(SIGALRM, &handler, &ticks.previousAction) != 0) {
        return;
    }
    state_->refreshTick.store(&tick);
    const timeval interval{milliseconds / 1000,
                           static_cast<suseconds_t>(milliseconds % 1000) * 1000};
    const itimerval timer{interval, interval};
    if (::setitimer(ITIMER_REAL, &timer, &ticks.previousTimer) != 0) {
        ::sigaction(SIGALRM, &ticks.previousAction, nullptr);
        state_->refreshTick.store(nullptr);
        return;
    }
    ticks.running = true;
}

void RunSignals::stopRefreshTicks() {
    RunSignalState::RefreshTicks& ticks = state_->ticks;
    if (!ticks.running) {
        return;
    }
    const itimerval stopped{};
    ::setitimer(ITIMER_REAL, &stopped, nullptr);
    // Ignoring throws away a tick that is still pending.
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    ::sigaction(SIGALRM, &ignore, nullptr);
    ::sigaction(SIGALRM, &ticks.previousAction, nullptr);
    ::setitimer(ITIMER_REAL, &ticks.previousTimer, nullptr);
    state_->refreshTick.store(nullptr);
    ticks.running = false;
}

}  // namespace bramwick
