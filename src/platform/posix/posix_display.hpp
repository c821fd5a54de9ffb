#pragma once
// The screen on a POSIX terminal: its size from the terminal, and what the
// run's signals (RunSignals) see happen to it.

#include <functional>
#include <string_view>
#include <utility>

#include "platform/display.hpp"
#include "platform/posix/run_signals.hpp"
#include "platform/screen_redraw.hpp"

namespace bramwick {

class PosixDisplay final : public Display {
  public:
    // `redraw` keeps what setRedraw() is given, for the key wait.
    PosixDisplay(RunSignals& signals, ScreenRedraw& redraw) : signals_(signals), redraw_(redraw) {}

    ScreenSize screenSize() const override;
    bool takeScreenLost() override { return signals_.takeScreenLost(); }
    void setEmergencyRestore(std::string_view bytes) override { signals_.setScreenRestore(bytes); }
    void setRedraw(std::function<void()> redraw) override { redraw_.set(std::move(redraw)); }

  private:
    RunSignals& signals_;
    ScreenRedraw& redraw_;
};

}  // namespace bramwick
