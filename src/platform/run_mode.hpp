#pragma once
// The run's hold on the terminal, from its first step to the end of its key
// prompt.

#include "platform/refresh_tick.hpp"

namespace bramwick {

class RunMode {
  public:
    virtual ~RunMode() = default;

    // Marks `tick` about every 40 ms until leave(). For that time, when
    // standard output is the run's terminal, keys typed on it are kept, not
    // echoed, until the key prompt reads or discards them; its modes come
    // back on leave(), and for as long as a signal has stopped the process or
    // when one ends it.
    virtual void enter(RefreshTick& tick) = 0;
    virtual void leave() = 0;
};

}  // namespace bramwick
