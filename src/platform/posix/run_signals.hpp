#pragma once
// The signals a run catches and the one place their handlers read: the
// terminal to give back, and what else a signal that ends the process has
// done first (a SignalCleanup).
//
// SIGTERM, SIGHUP and SIGQUIT have the cleanup done, give the terminal back
// and end the process by the same signal. SIGTSTP gives the terminal back
// before the process stops; SIGCONT takes it again when the process is
// continued in the foreground. A terminal taken again or resized (SIGWINCH)
// marks the screen lost, so that it is drawn afresh. SIGINT is the break
// key's and stays out of this. SIGALRM ticks while the refresh ticks run,
// marking the run's RefreshTick.
//
// SIGPIPE and SIGXFSZ are ignored for the run: a standard output that was
// closed fails its writes, and only the console's text is lost; a file past
// the file-size limit (ulimit -f) fails its write as a full disk would.

#include <signal.h>
#include <termios.h>

#include <memory>
#include <string_view>

#include "platform/refresh_tick.hpp"

namespace bramwick {

struct RunSignalState;

// What a signal that ends the process has done before the terminal is given
// back, from its handler: async-signal-safe calls alone, on state that the
// ordinary code changes only with the signals held off (RunSignalsBlocked).
class SignalCleanup {
  public:
    virtual void cleanUp() noexcept = 0;

  protected:
    ~SignalCleanup() = default;
};

class RunSignals {
  public:
    // `cleanup`, if any, outlives this RunSignals.
    explicit RunSignals(SignalCleanup* cleanup = nullptr);
    ~RunSignals();  // releases the signals
    RunSignals(const RunSignals&) = delete;
    RunSignals& operator=(const RunSignals&) = delete;

    // Installs the handlers until releaseSignals(). A signal that was ignored
    // (nohup) stays ignored. Only one RunSignals catches at a time.
    void catchSignals();
    void releaseSignals();
    // While catching: SIGTTOU ignored too, for a terminal that the run writes
    // to from the background, so that its output never stops it (tostop).
    void ignoreOutputStops();

    // Puts the terminal `fd` in `quiet` modes; `saved` is what giving it back
    // restores, at the end or from a handler.
    void takeTerminal(int fd, const termios& saved, const termios& quiet);
    void giveBackTerminal();
    // Written to the terminal whenever a handler gives it back.
    void setScreenRestore(std::string_view bytes);
    // True once after the terminal was taken again or changed its size.
    bool takeScreenLost();

    // An interval timer that marks `tick` every `milliseconds` until
    // stopRefreshTicks(), which gives back the timer and the SIGALRM
    // disposition from before.
    void startRefreshTicks(RefreshTick& tick, int milliseconds);
    void stopRefreshTicks();

  private:
    std::unique_ptr<RunSignalState> state_;
};

// Holds the caught signals off while it lives, so that a handler never meets
// state half changed, its own or a cleanup's, nor a thing made and not yet
// on a cleanup's list.
class RunSignalsBlocked {
  public:
    RunSignalsBlocked();
    ~RunSignalsBlocked();
    RunSignalsBlocked(const RunSignalsBlocked&) = delete;
    RunSignalsBlocked& operator=(const RunSignalsBlocked&) = delete;

    // The mask from before, for a wait that lets the signals in (pselect).
    const sigset_t& previous() const { return previous_; }

  private:
    sigset_t previous_;
};

}  // namespace bramwick
