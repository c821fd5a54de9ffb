#include "platform/native_platform.hpp"

#include "platform/posix/posix_break_key.hpp"
#include "platform/posix/posix_clock.hpp"
#include "platform/posix/posix_file_system.hpp"
#include "platform/posix/posix_terminal.hpp"

namespace bramwick {

struct NativePlatform::Parts {
    PosixFileSystem files;
    PosixTerminal terminal;
    PosixBreakKey breakKey;
    PosixClock clock;
};

NativePlatform::NativePlatform()
    : parts_(std::make_unique<Parts>()),
      services_{parts_->files, parts_->terminal, parts_->breakKey, parts_->clock} {}

NativePlatform::~NativePlatform() = default;

}  // namespace bramwick
