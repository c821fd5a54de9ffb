#pragma once
// The run mode of a POSIX process: the run's signals caught (RunSignals), so
// that the terminal is given back whenever the process stops or ends, their
// refresh ticks, and termios modes for the silent key wait.

#include "platform/posix/run_signals.hpp"
#include "platform/run_mode.hpp"
#include "platform/terminal.hpp"

namespace bramwick {

class PosixRunMode final : public RunMode {
  public:
    PosixRunMode(RunSignals& signals, const TerminalFacts& facts)
        : signals_(signals), facts_(facts) {}
    ~PosixRunMode() override { leave(); }
    PosixRunMode(const PosixRunMode&) = delete;
    PosixRunMode& operator=(const PosixRunMode&) = delete;

    void enter(RefreshTick& tick) override;
    void leave() override;

  private:
    RunSignals& signals_;
    const TerminalFacts facts_;
    bool inRunMode_ = false;
};

}  // namespace bramwick
