#include "platform/worker_thread.hpp"

#include <bit>
#include <cstdint>

#include "platform/windows/windows_api.hpp"

namespace bramwick {

// Console control events arrive on a thread of their own, so a worker needs
// nothing kept from it.
std::thread startWorkerThread(std::function<void()> work) {
    return std::thread(std::move(work));
}

unsigned usableProcessors() {
    DWORD_PTR process = 0;
    DWORD_PTR system = 0;
    if (GetProcessAffinityMask(GetCurrentProcess(), &process, &system) != 0 && process != 0) {
        return static_cast<unsigned>(std::popcount(static_cast<std::uint64_t>(process)));
    }
    return 1;
}

}  // namespace bramwick
