#pragma once
// The break key on POSIX: Ctrl-C raises SIGINT, so the run ignores SIGINT and
// puts back whatever disposition it found.

#include <signal.h>

#include "platform/break_key.hpp"

namespace bramwick {

class PosixBreakKey final : public BreakKey {
  public:
    PosixBreakKey() = default;
    ~PosixBreakKey() override { restore(); }
    PosixBreakKey(const PosixBreakKey&) = delete;
    PosixBreakKey& operator=(const PosixBreakKey&) = delete;

    void switchOff() override;
    void restore() override;

  private:
    struct sigaction previous_ {};
    bool off_ = false;
};

}  // namespace bramwick
