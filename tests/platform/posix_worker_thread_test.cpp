// Worker threads: how many the scan may use, and that signals stay with the
// thread that owns the terminal.

#include <gtest/gtest.h>

#include <sched.h>
#include <signal.h>

#include "analysis/scan_caller_log.hpp"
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
    EXPECT_EQ(defaultScanShape().workers, 0u);
}

TEST(WorkerThreads, TakeNoSignal) {
    sigset_t seen;
    sigemptyset(&seen);
    std::thread worker = startWorkerThread([&seen] { pthread_sigmask(SIG_BLOCK, nullptr, &seen); });
    worker.join();
    for (const int signal :
         {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGTSTP, SIGCONT, SIGWINCH, SIGALRM}) {
        EXPECT_EQ(sigismember(&seen, signal), 1) << signal;
    }
    // The thread that started it keeps its own mask.
    sigset_t own;
    pthread_sigmask(SIG_BLOCK, nullptr, &own);
    EXPECT_EQ(sigismember(&own, SIGTERM), 0);
}

}  // namespace
}  // namespace bramwick
