#include "platform/worker_thread.hpp"

namespace bramwick {

// Console control events arrive on a thread of their own, so a worker needs
// nothing kept from it.
std::thread startWorkerThread(std::function<void()> work) {
    return std::thread(std::move(work));
}

}  // namespace bramwick
