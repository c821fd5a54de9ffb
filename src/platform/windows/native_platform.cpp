/*
 * Owns the Windows services together, as members of one Parts on the heap.
 */
#include "platform/native_platform.hpp"

#include "platform/windows/held_file_wait.hpp"
#include "platform/windows/windows_break_key.hpp"
#include "platform/windows/windows_clock.hpp"
#include "platform/windows/windows_display.hpp"
#include "platform/windows/windows_file_system.hpp"
#include "platform/windows/windows_keyboard.hpp"
#include "platform/windows/windows_run_mode.hpp"
#include "platform/windows/windows_standard_streams.hpp"

namespace bramwick {

// Members are built in this order and destroyed in reverse, so each one must stay below those its
// constructor takes: display, for example, below runMode and redraw.
struct NativePlatform::Parts {
    SystemWaitClock waitClock;
    WindowsFileSystem files{waitClock};
    TerminalFacts facts = windowsTerminalFacts();
    // The run mode holds the console as the run has it, for the others.
    WindowsRunMode runMode{facts};
    WindowsStandardStreams streams{runMode};
    ScreenRedraw redraw;
    WindowsDisplay display{runMode, redraw};
    WindowsKeyboard keyboard{redraw, facts};
    WindowsBreakKey breakKey;
    WindowsClock clock;
};

NativePlatform::NativePlatform()
    : parts_(std::make_unique<Parts>()), services_(servicesOf(*parts_)) {}

// Defined here, where Parts is complete, as deleting it requires.
NativePlatform::~NativePlatform() = default;

}  // namespace bramwick
