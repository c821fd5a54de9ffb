#pragma once
// Where a platform keeps what Display::setRedraw() was given, for its key
// wait to call when a signal or an event may have lost the screen.

#include <functional>
#include <utility>

namespace bramwick {

class ScreenRedraw {
  public:
    void set(std::function<void()> redraw) { redraw_ = std::move(redraw); }
    // Nothing while none is set.
    void operator()() const {
        if (redraw_) {
            redraw_();
        }
    }

  private:
    std::function<void()> redraw_;
};

}  // namespace bramwick
