// Whole runs of the built program under the limits a service user meets: a
// file-size limit below a bulletin's size ends the run with Disk full and the
// old bulletins as they were; a user at its process limit gets no worker
// thread, and the run still takes SIGTERM and keeps its screen up to date.

#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "e2e/binary_in_tmux.hpp"
#include "e2e/binary_run.hpp"
#include "e2e/fifo_writer.hpp"
#include "e2e/pane_checks.hpp"
#include "platform/worker_thread.hpp"
#include "support/temp_folder.hpp"

namespace bramwick::testing {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

constexpr const char* diskFull = "Disk full in module BRAMWICK at address 0008:0012";

std::string fileBytes(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A board whose bulletins (1,115 and 1,064 bytes) are larger than 1 KiB, and
// the bulletins of an earlier run in their place.
class BoardWithBulletins {
  public:
    BoardWithBulletins() {
        const fs::path widths = fs::path(BRAMWICK_SOURCE_DIR) / "tests/e2e/boards/widths";
        board_.write("bramwick.cfg", fileBytes(widths / "bramwick.cfg"));
        board_.write("callers.log", fileBytes(widths / "callers.log"));
        board_.write("TOPTEN.ANS", "the earlier ANSI bulletin\r\n");
        board_.write("TOPTEN.TXT", "the earlier plain bulletin\r\n");
    }

    const fs::path& path() const { return board_.path(); }

    void expectAsBefore() const {
        EXPECT_EQ(entryNames(board_.path()), (std::set<std::string>{"TOPTEN.ANS", "TOPTEN.TXT",
                                                                    "bramwick.cfg", "callers.log"}))
            << "a hidden file was left beside the bulletins";
        EXPECT_EQ(board_.read("TOPTEN.ANS"), "the earlier ANSI bulletin\r\n");
        EXPECT_EQ(board_.read("TOPTEN.TXT"), "the earlier plain bulletin\r\n");
    }

  private:
    TempFolder board_;
};

TEST(FileSizeLimit, BelowTheBulletinEndsTheRunWithDiskFull) {
    const BoardWithBulletins board;

    const ChildResult result = runChild({programPath().string()},
                                        {.folder = board.path(), .limits = {{RLIMIT_FSIZE, 1024}}});

    EXPECT_EQ(result.signal, 0) << "ended by the signal of the limit";
    EXPECT_EQ(result.exitStatus, 61);
    EXPECT_NE(result.standardOutput.find(std::string("\r\n") + diskFull + "\r\n"),
              std::string::npos)
        << result.standardOutput;
    board.expectAsBefore();
}

// The build folder may lie where user nobody cannot reach: a copy of the
// program in a folder anyone may enter.
fs::path programForNobody(const TempFolder& shared) {
    fs::path program = shared.path() / "bramwick";
    fs::copy_file(programPath(), program);
    fs::permissions(shared.path(), fs::perms::others_read | fs::perms::others_exec,
                    fs::perm_options::add);
    return program;
}

// Bulletins written in place, in a folder of root's that the board's user may
// not write in, are refused before a byte of theirs goes.
TEST(FileSizeLimit, BelowABulletinWrittenInPlaceLeavesItAsItWas) {
    if (geteuid() != 0) {
        GTEST_SKIP() << "not root: no other user to run as";
    }
    const TempFolder shared;
    const fs::path program = programForNobody(shared);
    const BoardWithBulletins board;
    fs::permissions(board.path(), static_cast<fs::perms>(0755));
    for (const char* name : {"TOPTEN.ANS", "TOPTEN.TXT"}) {
        fs::permissions(board.path() / name, static_cast<fs::perms>(0666));
    }
    // Set before setpriv starts the program, as ulimit -f before su would be.
    for (const unsigned long long limit : {0ULL, 1024ULL}) {
        SCOPED_TRACE("a limit of " + std::to_string(limit) + " bytes");
        const ChildResult result = runChild(
            {"setpriv", "--reuid=65534", "--regid=65534", "--clear-groups", program.string()},
            {.folder = board.path(), .limits = {{RLIMIT_FSIZE, limit}}});

        EXPECT_EQ(result.signal, 0) << "ended by the signal of the limit";
        EXPECT_EQ(result.exitStatus, 61);
        EXPECT_NE(result.standardOutput.find(std::string("\r\n") + diskFull + "\r\n"),
                  std::string::npos)
            << result.standardOutput;
        EXPECT_EQ(result.standardError, "bramwick: " + fs::canonical(board.path()).string() +
                                            "/TOPTEN.ANS: Disk full (File too large)\n");
        board.expectAsBefore();
    }
}

// On a terminal: the report, the key prompt, and the terminal as it was.
TEST(FileSizeLimit, OnATerminalGivesTheTerminalBack) {
    const BoardWithBulletins board;
    // In blocks of 512 bytes, as sh counts them: 1 KiB.
    BinaryInTmux run(board.path(), "ulimit -f 2\n");
    ASSERT_TRUE(run.pane().waitForText(promptText));
    EXPECT_TRUE(run.pane().waitForText(diskFull));

    pressKeyAtPrompt(run.pane());
    EXPECT_EQ(run.waitForExit(), 61);
    expectTerminalAsFound(run);
    board.expectAsBefore();
}

// The progress dots on the pane: those of the rows under the first.
int dotsShown(const TmuxSession& pane) {
    const std::vector<std::string> rows = pane.screen();
    int dots = 0;
    for (std::size_t row = 1; row < rows.size(); ++row) {
        dots += static_cast<int>(std::count(rows[row].begin(), rows[row].end(), '.'));
    }
    return dots;
}

// "Threads:" of /proc/<pid>/status.
int threadsOf(pid_t pid) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(status, line);) {
        if (line.rfind("Threads:", 0) == 0) {
            return std::stoi(line.substr(8));
        }
    }
    return -1;
}

// As user nobody with RLIMIT_NPROC 1, the scan's first thread is one process
// too many. The limit is lowered after the change of user, so that the start
// of the program never depends on what else runs as nobody.
TEST(ProcessLimit, NoWorkerThreadLeavesTheRunToSigterm) {
    if (geteuid() != 0) {
        GTEST_SKIP() << "not root: no other user to run as";
    }
    if (usableProcessors() < 2) {
        GTEST_SKIP() << "one processor: the scan starts no worker thread anyway";
    }
    const TempFolder shared;
    const fs::path program = programForNobody(shared);
    TempFolder board;
    board.write("bramwick.cfg", boardSettings());
    FifoWriter log(board.path() / "callers.log");
    for (const fs::path& path : {board.path(), board.path() / "callers.log"}) {
        ASSERT_EQ(chown(path.c_str(), 65534, 65534), 0) << path;
    }

    BinaryInTmux run(board.path(), "", {}, "",
                     {"setpriv", "--reuid=65534", "--regid=65534", "--clear-groups", "prlimit",
                      "--nproc=1:1", program.string()});
    const TmuxSession& pane = run.pane();
    // The dots of a burst show with the next entry after a quiet spell.
    ASSERT_TRUE(log.write(downloads(499)));
    std::this_thread::sleep_for(60ms);
    ASSERT_TRUE(log.write(downloads(1)));
    EXPECT_TRUE(TmuxSession::waitUntil([&] { return dotsShown(pane) == 500; }))
        << "the screen stopped at " << dotsShown(pane) << " dots";
    EXPECT_EQ(threadsOf(run.pid()), 1) << "a worker thread started: the limit did not hold";

    ASSERT_EQ(kill(run.pid(), SIGTERM), 0);
    EXPECT_EQ(run.waitForExit(std::chrono::seconds(2)), 128 + SIGTERM);
    expectTerminalAsFound(run);
}

}  // namespace
}  // namespace bramwick::testing
