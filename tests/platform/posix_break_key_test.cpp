#include "platform/posix/posix_break_key.hpp"

#include <signal.h>

#include <gtest/gtest.h>

namespace bramwick {
namespace {

void testHandler(int /*signalNumber*/) {}

struct sigaction currentDisposition() {
    struct sigaction current {};
    sigaction(SIGINT, nullptr, &current);
    return current;
}

// Installs a handler of the test's own (with a flag and a mask, which must come
// back too) and puts the test program's disposition back afterwards.
class PosixBreakKeyTest : public ::testing::Test {
  protected:
    PosixBreakKeyTest() {
        struct sigaction handler {};
        handler.sa_handler = testHandler;
        handler.sa_flags = SA_RESTART;
        sigemptyset(&handler.sa_mask);
        sigaddset(&handler.sa_mask, SIGUSR1);
        sigaction(SIGINT, &handler, &original_);
    }
    ~PosixBreakKeyTest() override { sigaction(SIGINT, &original_, nullptr); }

    static void expectTestHandler() {
        const struct sigaction current = currentDisposition();
        EXPECT_EQ(current.sa_handler, &testHandler);
        EXPECT_TRUE(current.sa_flags & SA_RESTART);
        EXPECT_EQ(sigismember(&current.sa_mask, SIGUSR1), 1);
    }

  private:
    struct sigaction original_ {};
};

TEST_F(PosixBreakKeyTest, IgnoresCtrlCUntilRestored) {
    PosixBreakKey breakKey;
    breakKey.switchOff();
    EXPECT_EQ(currentDisposition().sa_handler, SIG_IGN);
    raise(SIGINT);  // ignored, so the test goes on

    breakKey.restore();
    expectTestHandler();
}

TEST_F(PosixBreakKeyTest, RepeatedCallsKeepTheFirstDisposition) {
    PosixBreakKey breakKey;
    breakKey.switchOff();
    breakKey.switchOff();
    breakKey.restore();
    expectTestHandler();

    // A restore with nothing switched off leaves a later setting alone.
    signal(SIGINT, SIG_DFL);
    breakKey.restore();
    EXPECT_EQ(currentDisposition().sa_handler, SIG_DFL);
}

TEST_F(PosixBreakKeyTest, RestoresWhenItGoesOutOfScope) {
    {
        PosixBreakKey breakKey;
        breakKey.switchOff();
    }
    expectTestHandler();
}

}  // namespace
}  // namespace bramwick
