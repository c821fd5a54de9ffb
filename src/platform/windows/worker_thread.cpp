#include "platform/worker_thread.hpp"

#include <bit>
#include <cstdint>
#include <thread>
#include <utility>

#include "platform/windows/windows_api.hpp"

namespace bramwick {

// Console control events arrive on a thread of their own, so a worker needs
// nothing kept from it.
struct WorkerThread::Running {
    std::thread thread;
};

WorkerThread::WorkerThread(std::function<void()> work)
    : running_(std::make_unique<Running>(Running{std::thread(std::move(work))})) {}

WorkerThread::~WorkerThread() {
    if (running_) {
        running_->thread.join();
    }
}

WorkerThread::WorkerThread(WorkerThread&&) noexcept = default;

unsigned usableProcessors() {
    DWORD_PTR process = 0;
    DWORD_PTR system = 0;
    if (GetProcessAffinityMask(GetCurrentProcess(), &process, &system) != 0 && process != 0) {
        return static_cast<unsigned>(std::popcount(static_cast<std::uint64_t>(process)));
    }
    return 1;
}

}  // namespace bramwick
