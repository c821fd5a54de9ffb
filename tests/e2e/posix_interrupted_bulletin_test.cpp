// A signal that reaches the program while a bulletin's new file exists: the
// program is stopped the moment the file appears (inotify), signalled, and
// continued. SIGTERM, SIGHUP and SIGQUIT end it with no new file left and
// every bulletin whole; SIGINT, the break key, changes nothing.

#include <fcntl.h>
#include <signal.h>
#include <sys/inotify.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "e2e/pane_checks.hpp"
#include "e2e/unattended_run.hpp"
#include "support/temp_folder.hpp"

namespace bramwick::testing {
namespace {

namespace fs = std::filesystem;

constexpr const char* earlierBulletin = "an earlier bulletin\r\n";

struct Interrupted {
    bool caughtAFile = false;  // the stop came while a new file existed
    int endedBy = 0;           // the signal that ended the program, 0 if it exited
    int exitStatus = -1;
};

// Runs the program in `board` (standard input and output /dev/null) and
// sends `signalNumber` while it is stopped with a new file in the folder,
// the first time the stop comes early enough.
Interrupted interruptAtANewFile(const fs::path& board, int signalNumber) {
    Interrupted result;
    const int watch = inotify_init1(IN_CLOEXEC);
    if (watch < 0 || inotify_add_watch(watch, board.c_str(), IN_CREATE) < 0) {
        ADD_FAILURE() << "inotify: " << std::strerror(errno);
        return result;
    }
    const pid_t child = startUnattended(board);
    fcntl(watch, F_SETFL, O_NONBLOCK);
    int status = 0;
    while (waitpid(child, &status, WNOHANG) == 0) {
        alignas(inotify_event) std::array<char, 4096> events;
        const ssize_t got = read(watch, events.data(), events.size());
        for (ssize_t at = 0; at < got;) {
            const auto* event = reinterpret_cast<const inotify_event*>(events.data() + at);
            at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
            if (result.caughtAFile || event->len == 0 || event->name[0] != '.') {
                continue;
            }
            kill(child, SIGSTOP);
            // The stop lands when the program next runs; whether its new file
            // was still there then, the folder tells once it has stopped.
            int stopped = 0;
            waitpid(child, &stopped, WUNTRACED);
            if (!hiddenFiles(board).empty()) {
                result.caughtAFile = true;
                kill(child, signalNumber);
            }
            kill(child, SIGCONT);
        }
    }
    close(watch);
    if (WIFSIGNALED(status)) {
        result.endedBy = WTERMSIG(status);
    } else if (WIFEXITED(status)) {
        result.exitStatus = WEXITSTATUS(status);
    }
    return result;
}

class InterruptedBulletin : public ::testing::TestWithParam<int> {};

TEST_P(InterruptedBulletin, LeavesNoNewFileAndEveryBulletinWhole) {
    const int signalNumber = GetParam();
    const bool breakKey = signalNumber == SIGINT;
    // The stop has to come before the rename: a fast disk may need a few runs.
    for (int attempt = 0; attempt < 50; ++attempt) {
        TempFolder board;
        board.write("bramwick.cfg", boardSettings());
        board.write("callers.log", downloads(20));
        board.write("TOPTEN.ANS", earlierBulletin);
        board.write("TOPTEN.TXT", earlierBulletin);

        const Interrupted result = interruptAtANewFile(board.path(), signalNumber);
        if (!result.caughtAFile) {
            ASSERT_EQ(result.exitStatus, 0);
            continue;
        }
        EXPECT_EQ(hiddenFiles(board.path()), std::vector<std::string>{});
        if (breakKey) {
            EXPECT_EQ(result.exitStatus, 0) << "the break key ended the run";
            EXPECT_EQ(lineCount(board.read("TOPTEN.TXT")), 23);
        } else {
            EXPECT_EQ(result.endedBy, signalNumber);
            EXPECT_EQ(board.read("TOPTEN.TXT"), earlierBulletin);
        }
        // The ANSI bulletin is the one before or a whole new one.
        const std::string ansi = board.read("TOPTEN.ANS");
        EXPECT_TRUE(ansi == earlierBulletin || lineCount(ansi) == 22) << ansi;
        return;
    }
    GTEST_SKIP() << "every stop came too late to find a new file";
}

INSTANTIATE_TEST_SUITE_P(Signals, InterruptedBulletin,
                         ::testing::Values(SIGTERM, SIGHUP, SIGQUIT, SIGINT),
                         [](const auto& info) { return std::string(strsignal(info.param)); });

}  // namespace
}  // namespace bramwick::testing
