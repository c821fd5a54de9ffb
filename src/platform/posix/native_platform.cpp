#include "platform/native_platform.hpp"

#include <sys/resource.h>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include "platform/posix/hidden_files.hpp"
#include "platform/posix/posix_break_key.hpp"
#include "platform/posix/posix_clock.hpp"
#include "platform/posix/posix_display.hpp"
#include "platform/posix/posix_file_system.hpp"
#include "platform/posix/posix_keyboard.hpp"
#include "platform/posix/posix_run_mode.hpp"
#include "platform/posix/posix_standard_streams.hpp"
#include "platform/posix/run_signals.hpp"

namespace bramwick {

namespace {

// Under a limit on the address space (ulimit -v) or on the data, memory
// that a step gives back goes back to the system, so that the next step has
// it whatever the number of threads: blocks of 32 KiB and more (the scan's
// buffers on each thread, the tally's index) are mapped apart and unmapped
// when freed, where the C library would raise that size past the largest
// block freed and take later ones from a heap whose holes it cannot give
// back; and the workers allocate from the one heap, not each from an arena
// that reserves 64 MiB of address space for itself and keeps it. Without a
// limit the library's own ways are quicker, and are kept.
struct HeapGivenBack {
    HeapGivenBack() {
#if defined(__GLIBC__)
        const auto limited = [](int resource) {
            rlimit limit{};
            return getrlimit(resource, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY;
        };
        if (limited(RLIMIT_AS) || limited(RLIMIT_DATA)) {
            mallopt(M_MMAP_THRESHOLD, 32 * 1024);
            mallopt(M_ARENA_MAX, 1);
        }
#endif
    }
};

}  // namespace

struct NativePlatform::Parts {
    HeapGivenBack heap;  // before anything else is allocated
    // First in, last out: the handlers read them, and the run mode, the
    // display and the files hand their state to them.
    HiddenFiles hiddenFiles;
    RunSignals signals{&hiddenFiles};
    PosixFileSystem files{&hiddenFiles};
    TerminalFacts facts = posixTerminalFacts();
    PosixStandardStreams streams;
    ScreenRedraw redraw;
    PosixDisplay display{signals, redraw};
    PosixKeyboard keyboard{redraw};
    PosixRunMode runMode{signals, facts};
    PosixBreakKey breakKey;
    PosixClock clock;
};

NativePlatform::NativePlatform()
    : parts_(std::make_unique<Parts>()), services_(servicesOf(*parts_)) {}

NativePlatform::~NativePlatform() = default;

}  // namespace bramwick
