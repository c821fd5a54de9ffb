#include "platform/worker_thread.hpp"

#include <sched.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>

namespace bramwick {

namespace {

// Every signal held off while it lives, the mask from before back on every
// way out: a thread that cannot start (no process left to the user, no room
// for its stack) must not leave the run deaf to SIGTERM and the ticks.
class AllSignalsHeld {
  public:
    AllSignalsHeld() {
        sigset_t all;
        sigfillset(&all);
        pthread_sigmask(SIG_BLOCK, &all, &previous_);
    }
    ~AllSignalsHeld() { pthread_sigmask(SIG_SETMASK, &previous_, nullptr); }
    AllSignalsHeld(const AllSignalsHeld&) = delete;
    AllSignalsHeld& operator=(const AllSignalsHeld&) = delete;

  private:
    sigset_t previous_{};
};

}  // namespace

std::thread startWorkerThread(std::function<void()> work) {
    // A new thread starts with its creator's signal mask.
    const AllSignalsHeld held;
    return std::thread(std::move(work));
}

// The process's own set where the system has one to ask for (the build
// checks for sched_getaffinity), else the processors online.
unsigned usableProcessors() {
#ifdef BRAMWICK_HAVE_SCHED_GETAFFINITY
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    if (sched_getaffinity(0, sizeof allowed, &allowed) == 0) {
        const int count = CPU_COUNT(&allowed);
        if (count > 0) {
            return static_cast<unsigned>(count);
        }
    }
#endif
#ifdef _SC_NPROCESSORS_ONLN
    const long online = sysconf(_SC_NPROCESSORS_ONLN);
    if (online > 0) {
        return static_cast<unsigned>(online);
    }
#endif
    return std::max(1u, std::thread::hardware_concurrency());
}

}  // namespace bramwick
