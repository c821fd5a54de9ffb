#pragma once
// The operating system's break key (Ctrl-C): switched off for a run, its
// previous setting put back at the end.

namespace bramwick {

class BreakKey {
  public:
    virtual ~BreakKey() = default;
    virtual void switchOff() = 0;
    virtual void restore() = 0;
};

}  // namespace bramwick
