#pragma once
// The screen in a Windows console window. What ends the process from outside
// (its console closed) takes the screen with it, so there is no emergency
// restore to write.

#include <functional>
#include <string_view>
#include <utility>

#include "platform/display.hpp"
#include "platform/screen_redraw.hpp"
#include "platform/windows/windows_run_mode.hpp"

namespace bramwick {

class WindowsDisplay final : public Display {
  public:
    // `redraw` keeps what setRedraw() is given, for the key wait.
    WindowsDisplay(WindowsRunMode& runMode, ScreenRedraw& redraw)
        : runMode_(runMode), redraw_(redraw) {}

    ScreenSize screenSize() const override { return runMode_.windowSize(); }
    bool takeScreenLost() override { return runMode_.takeWindowResized(); }
    void setEmergencyRestore(std::string_view /*bytes*/) override {}
    void setRedraw(std::function<void()> redraw) override { redraw_.set(std::move(redraw)); }

  private:
    WindowsRunMode& runMode_;
    ScreenRedraw& redraw_;
};

}  // namespace bramwick
