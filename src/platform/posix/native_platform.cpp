#include "platform/native_platform.hpp"

#include "platform/posix/posix_break_key.hpp"
#include "platform/posix/posix_clock.hpp"
#include "platform/posix/posix_file_system.hpp"
#include "platform/posix/posix_terminal.hpp"
#include "platform/posix/run_signals.hpp"

namespace bramwick {

struct NativePlatform::Parts {
    // First in, last out: the terminal and the files hand their state to it.
    RunSignals signals;
    PosixFileSystem files{&signals};
    PosixTerminal terminal{signals};
    PosixBreakKey breakKey;
    PosixClock clock;
};

NativePlatform::NativePlatform()
    : parts_(std::make_unique<Parts>()),
      services_{parts_->files, parts_->terminal, parts_->breakKey, parts_->clock} {}

NativePlatform::~NativePlatform() = default;

}  // namespace bramwick
