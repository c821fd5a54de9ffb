#pragma once
// Standard input and output of a POSIX process and the terminal behind them:
// termios for the silent key wait, and the run's signals (RunSignals) so that
// the terminal is given back whenever the process stops or ends.

#include <functional>
#include <string_view>

#include "platform/posix/run_signals.hpp"
#include "platform/terminal.hpp"

namespace bramwick {

class PosixTerminal final : public Terminal {
  public:
    explicit PosixTerminal(RunSignals& signals);
    ~PosixTerminal() override;
    PosixTerminal(const PosixTerminal&) = delete;
    PosixTerminal& operator=(const PosixTerminal&) = delete;

    bool standardInputIsTerminal() const override;
    // True only for a terminal that is the run's own: one whose foreground
    // the run is in when it starts. Started in the background (`bramwick &`)
    // it writes there as to a file, and leaves the modes to the shell.
    bool standardOutputIsTerminal() const override;
    bool canPlaceCursor() const override;
    ScreenSize screenSize() const override;

    void writeOutput(std::string_view bytes) override;
    void writeListing(std::string_view bytes) override;
    void writeError(std::string_view bytes) override;
    bool standardErrorIsTheScreen() const override;
    bool standardOutputReachesTerminal() const override;
    bool standardErrorReachesTerminal() const override;
    std::string_view textLineEnd() const override { return "\n"; }

    void enterRunMode(RefreshTick& tick) override;
    void leaveRunMode() override;
    void setEmergencyRestore(std::string_view bytes) override;

    bool takeScreenLost() override;
    void setRedraw(std::function<void()> redraw) override;

    void pauseBriefly() override;
    void discardTypedAhead() override;
    void waitForKey() override;

  private:
    RunSignals& signals_;
    const bool ownsTerminal_;
    bool inRunMode_ = false;
    std::function<void()> redraw_;
};

}  // namespace bramwick
