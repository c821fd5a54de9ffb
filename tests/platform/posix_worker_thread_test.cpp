// Worker threads: how many the scan may use, that signals stay with the
// thread that owns the terminal, and that a thread the system refuses leaves
// them there too.

#include <gtest/gtest.h>

#include <grp.h>
#include <sched.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <system_error>

#include "analysis/scan_options.hpp"
#include "platform/worker_thread.hpp"

namespace bramwick {
namespace {

// The process bound to the processors in `cpus` for as long as it lives.
class BoundTo {
  public:
    explicit BoundTo(const cpu_set_t& cpus) {
        sched_getaffinity(0, sizeof previous_, &previous_);
        bound_ = sched_setaffinity(0, sizeof cpus, &cpus) == 0;
    }
    ~BoundTo() { sched_setaffinity(0, sizeof previous_, &previous_); }
    BoundTo(const BoundTo&) = delete;
    BoundTo& operator=(const BoundTo&) = delete;
    bool bound() const { return bound_; }

  private:
    cpu_set_t previous_{};
    bool bound_ = false;
};

TEST(WorkerThreads, AreAsManyAsTheProcessorsTheProcessMayUse) {
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    ASSERT_EQ(sched_getaffinity(0, sizeof allowed, &allowed), 0);
    EXPECT_EQ(usableProcessors(), static_cast<unsigned>(CPU_COUNT(&allowed)));

    int first = 0;
    while (!CPU_ISSET(first, &allowed)) {
        ++first;
    }
    cpu_set_t one;
    CPU_ZERO(&one);
    CPU_SET(first, &one);
    const BoundTo onOne(one);
    ASSERT_TRUE(onOne.bound());
    EXPECT_EQ(usableProcessors(), 1u);
    // One processor: the scan goes field by field on the calling thread.
    EXPECT_EQ(defaultScanOptions().workers, 0u);
}

TEST(WorkerThreads, TakeNoSignal) {
    sigset_t seen;
    sigemptyset(&seen);
    {
        const WorkerThread worker([&seen] { pthread_sigmask(SIG_BLOCK, nullptr, &seen); });
    }
    for (const int signal :
         {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGTSTP, SIGCONT, SIGWINCH, SIGALRM}) {
        EXPECT_EQ(sigismember(&seen, signal), 1) << signal;
    }
    // The thread that started it keeps its own mask.
    sigset_t own;
    pthread_sigmask(SIG_BLOCK, nullptr, &own);
    EXPECT_EQ(sigismember(&own, SIGTERM), 0);
}

// What the child of the next test found.
enum RefusedThread { maskKept = 0, maskChanged, threadStarted, otherFailure, noLimit };

// At its process limit, as an ordinary user (root is never held to it): the
// next thread is one process too many.
RefusedThread startAtTheProcessLimit() {
    if (geteuid() == 0 && (setgroups(0, nullptr) != 0 || setresgid(65534, 65534, 65534) != 0 ||
                           setresuid(65534, 65534, 65534) != 0)) {
        return noLimit;
    }
    const rlimit one{1, 1};
    if (setrlimit(RLIMIT_NPROC, &one) != 0) {
        return noLimit;
    }
    sigset_t before;
    sigemptyset(&before);
    sigaddset(&before, SIGUSR1);
    pthread_sigmask(SIG_SETMASK, &before, nullptr);
    try {
        const WorkerThread worker([] {});
        return threadStarted;
    } catch (const std::system_error&) {
    } catch (...) {
        return otherFailure;
    }
    sigset_t after;
    pthread_sigmask(SIG_BLOCK, nullptr, &after);
    for (int signal = 1; signal < NSIG; ++signal) {
        if (sigismember(&before, signal) != sigismember(&after, signal)) {
            return maskChanged;
        }
    }
    return maskKept;
}

TEST(WorkerThreads, OneTheSystemRefusesRaisesAndLeavesTheMaskAsItWas) {
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        _exit(startAtTheProcessLimit());
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
    switch (WEXITSTATUS(status)) {
        case maskKept:
            break;
        case maskChanged:
            FAIL() << "the signals stay held off after the failed start";
        case threadStarted:
            FAIL() << "the thread started at the process limit";
        case noLimit:
            FAIL() << "the child could not be held to a process limit";
        default:
            FAIL() << "the failed start raised something else than std::system_error";
    }
}

}  // namespace
}  // namespace bramwick
