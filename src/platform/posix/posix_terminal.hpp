#pragma once
// Standard input and output of a POSIX process and the terminal behind them:
// termios for the silent key wait, SIGTERM and SIGHUP caught during the run
// so the terminal is put back before the process ends.

#include <memory>
#include <string_view>

#include "platform/terminal.hpp"

namespace bramwick {

// What a run changed about the terminal, and so what must be undone; a signal
// handler reaches it too.
struct PosixRunMode;

class PosixTerminal final : public Terminal {
  public:
    PosixTerminal();
    ~PosixTerminal() override;
    PosixTerminal(const PosixTerminal&) = delete;
    PosixTerminal& operator=(const PosixTerminal&) = delete;

    bool standardInputIsTerminal() const override;
    bool standardOutputIsTerminal() const override;
    bool canPlaceCursor() const override;
    ScreenSize screenSize() const override;

    void writeOutput(std::string_view bytes) override;

    void enterRunMode() override;
    void leaveRunMode() override;
    void setEmergencyRestore(std::string_view bytes) override;

    void pauseBriefly() override;
    void discardTypedAhead() override;
    void waitForKey() override;

  private:
    std::unique_ptr<PosixRunMode> runMode_;
};

}  // namespace bramwick
