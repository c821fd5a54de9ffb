#include "platform/worker_thread.hpp"

#include <signal.h>

namespace bramwick {

std::thread startWorkerThread(std::function<void()> work) {
    // A new thread starts with its creator's signal mask.
    sigset_t all;
    sigset_t previous;
    sigfillset(&all);
    pthread_sigmask(SIG_BLOCK, &all, &previous);
    std::thread thread(std::move(work));
    pthread_sigmask(SIG_SETMASK, &previous, nullptr);
    return thread;
}

}  // namespace bramwick
