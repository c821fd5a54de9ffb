#pragma once
// The break key on Windows: Ctrl-C and Ctrl-Break reach the console's control
// handlers, so the run adds one that takes them and does nothing, and removes
// it again, which leaves whatever the handlers did before.

#include "platform/break_key.hpp"

namespace bramwick {

class WindowsBreakKey final : public BreakKey {
  public:
    WindowsBreakKey() = default;
    ~WindowsBreakKey() override { restore(); }
    WindowsBreakKey(const WindowsBreakKey&) = delete;
    WindowsBreakKey& operator=(const WindowsBreakKey&) = delete;

    void switchOff() override;
    void restore() override;

  private:
    bool off_ = false;
};

}  // namespace bramwick
