// A standard output that can no longer be written (a pipe whose reader has
// gone, as with `bramwick | head -c1`, a full device, a terminal hung up)
// loses only the console's text: the run writes both bulletins and exits 0.

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <ostream>
#include <string>
#include <thread>

#include "e2e/binary_run.hpp"
#include "e2e/fifo_writer.hpp"
#include "e2e/pane_checks.hpp"
#include "platform/posix/unique_fd.hpp"
#include "support/temp_folder.hpp"

namespace bramwick::testing {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// The program on `board` beside the test, its standard output on `output`,
// with SIGPIPE as a shell leaves it (the test itself ignores it).
class ProgramWithOutput {
  public:
    ProgramWithOutput(const fs::path& board, int output) {
        const std::string program = programPath().string();
        pid_ = fork();
        if (pid_ == 0) {
            signal(SIGPIPE, SIG_DFL);
            const int nothing = open("/dev/null", O_RDWR);
            if (nothing < 0 || dup2(nothing, 0) < 0 || dup2(output, 1) < 0 ||
                dup2(nothing, 2) < 0 || chdir(board.c_str()) != 0) {
                _exit(127);
            }
            execl(program.c_str(), program.c_str(), static_cast<char*>(nullptr));
            _exit(127);
        }
    }
    ~ProgramWithOutput() {
        if (pid_ > 0) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
    }
    ProgramWithOutput(const ProgramWithOutput&) = delete;
    ProgramWithOutput& operator=(const ProgramWithOutput&) = delete;

    // How it ended: "exit N" or "signal N"; it must not run on past 20 s.
    std::string end() {
        for (std::chrono::milliseconds waited{0}; waited < std::chrono::seconds(20);
             waited += 10ms) {
            int status = 0;
            if (waitpid(pid_, &status, WNOHANG) == pid_) {
                pid_ = -1;
                return WIFEXITED(status) ? "exit " + std::to_string(WEXITSTATUS(status))
                                         : "signal " + std::to_string(WTERMSIG(status));
            }
            std::this_thread::sleep_for(10ms);
        }
        return "still running";
    }

  private:
    pid_t pid_ = -1;
};

enum class Output { ClosedBefore, ClosedAfterFirstByte, FullDevice, HungUpTerminal };

struct ClosedOutput {
    const char* name;
    Output output;
};

void PrintTo(const ClosedOutput& closed, std::ostream* out) {
    *out << closed.name;
}

// The program's end of the output and, for a pipe still open, the reader's.
struct OutputEnds {
    UniqueFd program;
    UniqueFd reader;
};

OutputEnds outputFor(Output output) {
    OutputEnds ends;
    int pipeEnds[2];
    switch (output) {
        case Output::ClosedBefore:
        case Output::ClosedAfterFirstByte:
            if (pipe2(pipeEnds, O_CLOEXEC) == 0) {
                ends.reader.reset(pipeEnds[0]);
                ends.program.reset(pipeEnds[1]);
            }
            if (output == Output::ClosedBefore) {
                ends.reader.reset();
            }
            break;
        case Output::FullDevice:
            ends.program.reset(open("/dev/full", O_WRONLY | O_CLOEXEC));
            break;
        case Output::HungUpTerminal: {
            // The far side of the terminal gone: its writes fail with EIO.
            const UniqueFd master(posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC));
            if (master && grantpt(master.get()) == 0 && unlockpt(master.get()) == 0) {
                ends.program.reset(open(ptsname(master.get()), O_RDWR | O_NOCTTY | O_CLOEXEC));
            }
            break;
        }
    }
    return ends;
}

bool readOneByte(int fd) {
    pollfd ready{fd, POLLIN, 0};
    char byte = 0;
    return poll(&ready, 1, 10'000) == 1 && read(fd, &byte, 1) == 1;
}

class ClosedOutputTest : public ::testing::TestWithParam<ClosedOutput> {};

TEST_P(ClosedOutputTest, LosesOnlyTheConsolesText) {
    TempFolder board;
    board.write("bramwick.cfg", boardSettings());
    FifoWriter log(board.path() / "callers.log");
    OutputEnds output = outputFor(GetParam().output);
    ASSERT_TRUE(output.program);
    ProgramWithOutput program(board.path(), output.program.get());
    output.program.reset();

    // The log keeps arriving after the output is gone, and with it more dots.
    log.write(downloads(100));
    if (GetParam().output == Output::ClosedAfterFirstByte) {
        ASSERT_TRUE(readOneByte(output.reader.get()));
        output.reader.reset();
    }
    log.write(downloads(2000));
    log.close();
    EXPECT_EQ(program.end(), "exit 0");

    TempFolder reference;
    reference.write("bramwick.cfg", boardSettings());
    reference.write("callers.log", downloads(100) + downloads(2000));
    ASSERT_EQ(runBinary(reference.path()).exitStatus, 0);
    EXPECT_EQ(entryNames(board.path()), entryNames(reference.path()));
    for (const char* bulletin : {"TOPTEN.ANS", "TOPTEN.TXT"}) {
        ASSERT_TRUE(fs::exists(board.path() / bulletin)) << bulletin << " not written";
        EXPECT_EQ(board.read(bulletin), reference.read(bulletin)) << bulletin;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Outputs, ClosedOutputTest,
    ::testing::Values(ClosedOutput{"PipeClosedBeforeTheRun", Output::ClosedBefore},
                      ClosedOutput{"PipeClosedAfterItsFirstByte", Output::ClosedAfterFirstByte},
                      ClosedOutput{"FullDevice", Output::FullDevice},
                      ClosedOutput{"HungUpTerminal", Output::HungUpTerminal}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace bramwick::testing
