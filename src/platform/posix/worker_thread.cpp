#include "platform/worker_thread.hpp"

#include <pthread.h>
#include <sched.h>
#include <signal.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstddef>
#include <system_error>
#include <utility>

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

// Its stack is small, and of its own mapping, given back when the thread
// has ended (the library would keep a stack of its own for the next
// thread): a worker reads and counts in buffers of the heap, and stacks of
// the default 8 MiB, or stacks kept, take a limited address space (ulimit
// -v) from the tally.
struct WorkerThread::Running {
    static constexpr std::size_t stackSize = 256 * 1024;

    std::function<void()> work;
    pthread_t thread{};
    void* mapping = MAP_FAILED;
    std::size_t mappingSize = 0;

    static void* start(void* running) {
        static_cast<Running*>(running)->work();
        return nullptr;
    }

    Running() = default;
    ~Running() {
        if (mapping != MAP_FAILED) {
            munmap(mapping, mappingSize);
        }
    }
    Running(const Running&) = delete;
    Running& operator=(const Running&) = delete;
};

WorkerThread::WorkerThread(std::function<void()> work) : running_(std::make_unique<Running>()) {
    Running& running = *running_;
    running.work = std::move(work);
    // A page below the stack that no access may touch: an overflow faults.
    const auto page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
    const std::size_t stack = std::max<std::size_t>(Running::stackSize, PTHREAD_STACK_MIN);
    running.mappingSize = stack + page;
    constexpr int anonymous = MAP_PRIVATE | MAP_ANONYMOUS | MAP_STACK;
    // cppcheck-suppress invalidFunctionArg ; an anonymous mapping has no file
    running.mapping = mmap(nullptr, running.mappingSize, PROT_READ | PROT_WRITE, anonymous, -1, 0);
    if (running.mapping == MAP_FAILED) {
        throw std::system_error(errno, std::generic_category());
    }
    mprotect(running.mapping, page, PROT_NONE);
    pthread_attr_t attributes;
    if (const int error = pthread_attr_init(&attributes); error != 0) {
        throw std::system_error(error, std::generic_category());
    }
    int error =
        pthread_attr_setstack(&attributes, static_cast<char*>(running.mapping) + page, stack);
    if (error == 0) {
        // A new thread starts with its creator's signal mask.
        const AllSignalsHeld held;
        error = pthread_create(&running.thread, &attributes, &Running::start, &running);
    }
    pthread_attr_destroy(&attributes);
    if (error != 0) {
        running_.reset();
        throw std::system_error(error, std::generic_category());
    }
}

WorkerThread::~WorkerThread() {
    if (running_) {
        pthread_join(running_->thread, nullptr);
    }
}

WorkerThread::WorkerThread(WorkerThread&&) noexcept = default;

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
    return 1;
}

}  // namespace bramwick
