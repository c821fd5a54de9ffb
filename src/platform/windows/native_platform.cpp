#include "platform/native_platform.hpp"

#include "platform/windows/held_file_wait.hpp"
#include "platform/windows/windows_break_key.hpp"
#include "platform/windows/windows_clock.hpp"
#include "platform/windows/windows_file_system.hpp"
#include "platform/windows/windows_terminal.hpp"

namespace bramwick {

struct NativePlatform::Parts {
    SystemWaitClock waitClock;
    WindowsFileSystem files{waitClock};
    WindowsTerminal terminal;
    WindowsBreakKey breakKey;
    WindowsClock clock;
};

NativePlatform::NativePlatform()
    : parts_(std::make_unique<Parts>()),
      services_{parts_->files, parts_->terminal, parts_->breakKey, parts_->clock} {}

NativePlatform::~NativePlatform() = default;

}  // namespace bramwick
