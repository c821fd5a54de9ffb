// The run's signals as a child process meets them: one that ends it while a
// bulletin's new file exists takes that file away and leaves the bulletin
// as it was; one that was ignored before the run stays ignored.

#include "platform/posix/run_signals.hpp"

#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <tuple>

#include "platform/posix/hidden_files.hpp"
#include "platform/posix/posix_file_system.hpp"
#include "support/refused_call.hpp"
#include "support/temp_folder.hpp"

namespace bramwick {
namespace {

namespace fs = std::filesystem;

// A child that runs `prepare` in `folder` with the run's signals caught and
// hidden files kept for them, keeps the file it returns open, says so
// through a pipe and waits to be signalled.
class SignalledChild {
  public:
    using Prepare = std::function<std::unique_ptr<WritableFile>(HiddenFiles&)>;

    SignalledChild(const fs::path& folder, const Prepare& prepare) {
        int ready[2];
        if (pipe(ready) != 0) {
            return;
        }
        pid_ = fork();
        if (pid_ == 0) {
            close(ready[0]);
            const rlimit noCore{0, 0};
            setrlimit(RLIMIT_CORE, &noCore);  // SIGQUIT leaves no file of its own
            if (chdir(folder.c_str()) != 0) {
                _exit(120);
            }
            HiddenFiles hiddenFiles;
            RunSignals signals(&hiddenFiles);
            signals.catchSignals();
            const std::unique_ptr<WritableFile> file = prepare(hiddenFiles);
            if (write(ready[1], "r", 1) != 1) {
                _exit(121);
            }
            for (;;) {
                pause();
            }
        }
        close(ready[1]);
        char byte = 0;
        ready_ = pid_ > 0 && read(ready[0], &byte, 1) == 1;
        close(ready[0]);
    }
    ~SignalledChild() {
        if (pid_ > 0 && !reaped_) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
    }
    SignalledChild(const SignalledChild&) = delete;
    SignalledChild& operator=(const SignalledChild&) = delete;

    bool ready() const { return ready_; }
    // The signal that ended the child, or 0 if it did not end within `wait`.
    int endBy(int signalNumber, std::chrono::milliseconds wait = std::chrono::seconds(2)) {
        kill(pid_, signalNumber);
        for (auto waited = std::chrono::milliseconds(0); waited < wait;
             waited += std::chrono::milliseconds(10)) {
            int status = 0;
            if (waitpid(pid_, &status, WNOHANG) == pid_) {
                reaped_ = true;
                return WIFSIGNALED(status) ? WTERMSIG(status) : -1;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return 0;
    }

  private:
    pid_t pid_ = -1;
    bool ready_ = false;
    bool reaped_ = false;
};

class RunSignalsFileTest : public ::testing::TestWithParam<std::tuple<int, bool>> {};

TEST_P(RunSignalsFileTest, EndingTheRunLeavesOnlyWholeBulletins) {
    const int signalNumber = std::get<0>(GetParam());
    const bool committed = std::get<1>(GetParam());
    testing::TempFolder board;
    board.write("TOPTEN.ANS", "the previous bulletin\r\n");
    SignalledChild child(board.path(), [&](HiddenFiles& hiddenFiles) {
        // A new file has a name before commit only where unnamed files are refused.
        testing::refuseUnnamedFiles();
        PosixFileSystem files(&hiddenFiles);
        std::unique_ptr<WritableFile> file = files.openForWriting("TOPTEN.ANS");
        file->write(std::string_view("the new bulletin\r\n"));
        if (committed) {
            file->commit();
        }
        return file;
    });
    ASSERT_TRUE(child.ready());
    ASSERT_EQ(testing::entryNames(board.path()).size(), committed ? 1u : 2u)
        << "no new file was made";

    EXPECT_EQ(child.endBy(signalNumber), signalNumber);
    EXPECT_EQ(testing::entryNames(board.path()), std::set<std::string>{"TOPTEN.ANS"});
    EXPECT_EQ(board.read("TOPTEN.ANS"),
              committed ? "the new bulletin\r\n" : "the previous bulletin\r\n");
}

INSTANTIATE_TEST_SUITE_P(Signals, RunSignalsFileTest,
                         ::testing::Combine(::testing::Values(SIGTERM, SIGHUP, SIGQUIT),
                                            ::testing::Bool()),
                         [](const auto& info) {
                             return std::string(strsignal(std::get<0>(info.param))) +
                                    (std::get<1>(info.param) ? "AfterCommit" : "BeforeCommit");
                         });

// A nightly event started with nohup keeps running when its terminal goes.
TEST(RunSignals, ASignalIgnoredBeforeTheRunStaysIgnored) {
    testing::TempFolder folder;
    signal(SIGHUP, SIG_IGN);
    SignalledChild child(folder.path(), [](HiddenFiles&) { return nullptr; });
    signal(SIGHUP, SIG_DFL);
    ASSERT_TRUE(child.ready());

    EXPECT_EQ(child.endBy(SIGHUP, std::chrono::milliseconds(200)), 0) << "SIGHUP ended the run";
    EXPECT_EQ(child.endBy(SIGTERM), SIGTERM);
}

void noted(int /*signalNumber*/) {}

bool handledBy(int signalNumber, void (*handler)(int)) {
    struct sigaction action {};
    sigaction(signalNumber, nullptr, &action);
    return action.sa_handler == handler;
}

// A closed output (SIGPIPE), the file-size limit (SIGXFSZ) and, for a run in
// the background, output to the terminal (SIGTTOU) fail or pass writes
// instead of ending or stopping the run; outside it they are the caller's.
TEST(RunSignals, IgnoresTheSignalsOfWritesForTheRunOnly) {
    const std::array<int, 3> writeSignals{SIGPIPE, SIGXFSZ, SIGTTOU};
    std::array<struct sigaction, 3> before{};
    for (std::size_t i = 0; i < writeSignals.size(); ++i) {
        struct sigaction note {};
        note.sa_handler = noted;
        sigaction(writeSignals[i], &note, &before[i]);
    }
    {
        RunSignals signals;
        signals.catchSignals();
        EXPECT_TRUE(handledBy(SIGPIPE, SIG_IGN));
        EXPECT_TRUE(handledBy(SIGXFSZ, SIG_IGN));
        EXPECT_TRUE(handledBy(SIGTTOU, noted)) << "a run in the foreground may be stopped";
        signals.ignoreOutputStops();
        EXPECT_TRUE(handledBy(SIGTTOU, SIG_IGN));
        signals.releaseSignals();
        for (const int number : writeSignals) {
            EXPECT_TRUE(handledBy(number, noted)) << strsignal(number);
        }
    }
    for (std::size_t i = 0; i < writeSignals.size(); ++i) {
        sigaction(writeSignals[i], &before[i], nullptr);
    }
}

}  // namespace
}  // namespace bramwick
