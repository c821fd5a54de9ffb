// Whole runs of the built program with less memory than they would take: an
// address-space limit (ulimit -v) in the child, and a terminal that reports
// an absurd size. Each run ends with its bulletins or with the report.

#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <array>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "e2e/binary_in_tmux.hpp"
#include "e2e/binary_run.hpp"
#include "e2e/instrumented_runs.hpp"
#include "e2e/pane_checks.hpp"
#include "support/temp_folder.hpp"

namespace bramwick::testing {
namespace {

constexpr unsigned long long mebibyte = 1024 * 1024;
constexpr std::string_view outOfMemory =
    "Out of memory in module BRAMWICK at address 0006:0030\r\n";
constexpr const char* oldBulletin = "an earlier bulletin\r\n";

#define SKIP_UNLESS_ADDRESS_SPACE_IS_OURS()                                                  \
    if (!addressSpaceIsOurs()) {                                                             \
        GTEST_SKIP() << "valgrind or the address sanitizer holds most of the address space"; \
    }

std::string settings() {
    return "\r\n\r\nTOPTEN.ANS\r\nTOPTEN.TXT\r\n\r\nTop Files\r\n\r\n";
}

// `entries` downloads of `names` different names, each name in turn.
std::string downloads(int entries, int names) {
    std::string log;
    log.reserve(static_cast<std::size_t>(entries) * 48);
    std::array<char, 64> line{};
    for (int entry = 0; entry < entries; ++entry) {
        const int length =
            std::snprintf(line.data(), line.size(),
                          "Downloaded    D:\\UP\\N%07d.ZIP at 08:13:02\r\n", entry % names);
        log.append(line.data(), static_cast<std::size_t>(length));
    }
    return log;
}

ChildResult runLimited(const TempFolder& board, unsigned long long addressSpace) {
    return runChild({programPath().string()},
                    {.folder = board.path(), .limits = {{RLIMIT_AS, addressSpace}}});
}

// Two million different names need more than 100 MiB: the run ends with the
// report of the scan, the bulletins as they were, nothing left beside them.
TEST(MemoryLimits, ATallyPastTheLimitEndsWithTheReport) {
    SKIP_UNLESS_ADDRESS_SPACE_IS_OURS();
    TempFolder board;
    board.write("bramwick.cfg", settings());
    board.write("callers.log", downloads(2'000'000, 2'000'000));
    board.write("TOPTEN.ANS", oldBulletin);
    board.write("TOPTEN.TXT", oldBulletin);
    const auto before = folderContents(board.path());

    const ChildResult result = runLimited(board, 100 * mebibyte);

    EXPECT_EQ(result.exitStatus, 7) << result.standardError;
    EXPECT_TRUE(result.standardOutput.ends_with("\r\n" + std::string(outOfMemory)))
        << result.standardOutput.substr(result.standardOutput.size() - 100);
    EXPECT_EQ(result.standardError,
              "bramwick: " + std::filesystem::canonical(board.path()).string() +
                  "/callers.log: Out of memory\n");
    EXPECT_EQ(folderContents(board.path()), before);
}

// From a limit that only just lets the program start to one that holds
// everything, a quarter of a mebibyte at a time: every run writes the
// bulletins of a run without a limit or ends with a report of the scan,
// the bulletins as they were (a scan short of memory for its pieces goes on
// field by field).
TEST(MemoryLimits, EveryLimitGivesTheBulletinsOrTheReport) {
    SKIP_UNLESS_ADDRESS_SPACE_IS_OURS();
    TempFolder board;
    board.write("bramwick.cfg", settings());
    // Several pieces for the scan's workers, fifty names.
    board.write("callers.log", downloads(60'000, 50));
    ASSERT_EQ(runBinary(board.path()).exitStatus, 0);
    const std::string ansi = board.read("TOPTEN.ANS");
    const std::string plain = board.read("TOPTEN.TXT");
    const std::set<std::string> files{"TOPTEN.ANS", "TOPTEN.TXT", "bramwick.cfg", "callers.log"};

    const std::string logLine =
        "bramwick: " + std::filesystem::canonical(board.path()).string() + "/callers.log: ";
    int succeeded = 0;
    for (unsigned long long limit = 6 * mebibyte; limit <= 48 * mebibyte; limit += mebibyte / 4) {
        SCOPED_TRACE("ulimit -v " + std::to_string(limit / 1024));
        board.write("TOPTEN.ANS", oldBulletin);
        board.write("TOPTEN.TXT", oldBulletin);
        const ChildResult result = runLimited(board, limit);
        if (result.exitStatus == 0) {
            ++succeeded;
            EXPECT_EQ(board.read("TOPTEN.ANS"), ansi);
            EXPECT_EQ(board.read("TOPTEN.TXT"), plain);
        } else {
            // Out of memory, or out of string space for a field being read.
            const std::string& out = result.standardOutput;
            EXPECT_TRUE(out.starts_with("Processing Callers.log\r\n")) << out;
            if (result.exitStatus == 14) {
                EXPECT_TRUE(out.ends_with(
                    "\r\nOut of string space in module BRAMWICK at address 0006:0004\r\n"))
                    << out;
            } else {
                EXPECT_EQ(result.exitStatus, 7) << out << result.standardError;
                EXPECT_NE(out.find("\r\nOut of memory in module BRAMWICK at address 0006:"),
                          std::string::npos)
                    << out;
            }
            EXPECT_EQ(board.read("TOPTEN.ANS"), oldBulletin);
            EXPECT_EQ(board.read("TOPTEN.TXT"), oldBulletin);
        }
        // Nothing but the line that names the log after a failure.
        EXPECT_EQ(result.standardError.starts_with(logLine), result.exitStatus != 0)
            << result.standardError;
        EXPECT_EQ(entryNames(board.path()), files);
    }
    EXPECT_GT(succeeded, 0) << "no limit was enough";
}

// Whatever a run on one processor finishes under a limit, a run on two or on
// all finishes too, with the same bulletins: the workers' memory never takes
// the room that the tally needs, nor does putting the names of their pieces
// in order (a million names), and what they held is given back before a scan
// that starts again on one thread. Half a mebibyte more is allowed for the
// holes that the workers' blocks leave in the heap when a scan starts again.
TEST(MemoryLimits, MoreProcessorsFinishWhereOneDoes) {
    SKIP_UNLESS_ADDRESS_SPACE_IS_OURS();
    struct Case {
        const char* what;
        int entries;
        int names;
        // The limits tried, in mebibytes: from below the least that one
        // processor finishes under to well above it.
        double from;
        double to;
        double step;
    };
    const Case cases[] = {
        {"5,000 names", 120'000, 5'000, 6, 40, 0.25},
        {"a million names", 1'500'000, 1'000'000, 92, 124, 1},

    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempFolder board;
        board.write("bramwick.cfg", settings());
        board.write("callers.log", downloads(c.entries, c.names));
        ASSERT_EQ(runBinary(board.path()).exitStatus, 0);
        const std::string plain = board.read("TOPTEN.TXT");
        const auto onProcessors = [&](const char* processors, unsigned long long limit) {
            board.write("TOPTEN.TXT", oldBulletin);
            std::vector<std::string> command{programPath().string()};
            if (processors != nullptr) {
                command.insert(command.begin(), {"taskset", "-c", processors});
            }
            return runChild(command, {.folder = board.path(), .limits = {{RLIMIT_AS, limit}}});
        };
        int finished = 0;
        for (double mebibytes = c.from; mebibytes <= c.to; mebibytes += c.step) {
            const auto limit = static_cast<unsigned long long>(mebibytes * mebibyte);
            SCOPED_TRACE("ulimit -v " + std::to_string(limit / 1024));
            if (onProcessors("0", limit).exitStatus != 0) {
                continue;
            }
            ++finished;
            for (const char* processors : {"0-1", static_cast<const char*>(nullptr)}) {
                const ChildResult result = onProcessors(processors, limit + mebibyte / 2);
                EXPECT_EQ(result.exitStatus, 0)
                    << (processors != nullptr ? processors : "all") << ": " << result.standardError;
                EXPECT_EQ(board.read("TOPTEN.TXT"), plain);
            }
        }
        EXPECT_GT(finished, 0) << "no limit was enough for one processor";
    }
}

// A listing reads as a run does and ranks every name where a run ranks ten:
// under the least limit that a run finishes under (on one processor, a
// quarter of a mebibyte at a time), the listing of 250,000 names finishes
// too, a quarter of a mebibyte more allowed, and lists them all.
TEST(MemoryLimits, AListingFinishesWhereARunDoes) {
    SKIP_UNLESS_ADDRESS_SPACE_IS_OURS();
    TempFolder board;
    board.write("bramwick.cfg", settings());
    board.write("callers.log", downloads(400'000, 250'000));
    const ChildResult unlimited =
        runChild({programPath().string(), "--list"}, {.folder = board.path()});
    ASSERT_EQ(unlimited.exitStatus, 0);
    const auto onOneProcessor = [&](const char* what, unsigned long long limit) {
        std::vector<std::string> command{"taskset", "-c", "0", programPath().string()};
        if (what != nullptr) {
            command.emplace_back(what);
        }
        return runChild(command, {.folder = board.path(), .limits = {{RLIMIT_AS, limit}}});
    };
    for (unsigned long long limit = 16 * mebibyte; limit <= 64 * mebibyte; limit += mebibyte / 4) {
        if (onOneProcessor(nullptr, limit).exitStatus != 0) {
            continue;
        }
        SCOPED_TRACE("a run finishes from ulimit -v " + std::to_string(limit / 1024));
        const ChildResult listing = onOneProcessor("--list", limit + mebibyte / 4);
        EXPECT_EQ(listing.exitStatus, 0) << listing.standardError;
        // Not shown when it differs: a listing of 250,000 lines.
        EXPECT_TRUE(listing.standardOutput == unlimited.standardOutput)
            << listing.standardOutput.size() << " bytes listed, not "
            << unlimited.standardOutput.size();
        return;
    }
    FAIL() << "no limit was enough for a run";
}

// In a terminal, the report of memory run out is followed by the prompt, and
// the terminal is given back as it was: echo on, the cursor shown.
TEST(MemoryLimits, TheTerminalIsGivenBackAfterTheReport) {
    SKIP_UNLESS_ADDRESS_SPACE_IS_OURS();
    TempFolder board;
    board.write("bramwick.cfg", settings());
    board.write("callers.log", downloads(2'000'000, 2'000'000));
    BinaryInTmux run(board.path(), "ulimit -v 102400");
    ASSERT_TRUE(run.pane().waitForText(promptText));
    EXPECT_TRUE(run.pane().waitForText("Out of memory in module BRAMWICK at address 0006:0030"));
    pressKeyAtPrompt(run.pane());
    EXPECT_EQ(run.waitForExit(), 7);
    expectTerminalAsFound(run);
}

// A pseudo-terminal whose size the test sets; the program runs with it as
// standard output and its controlling terminal.
class SizedTerminal {
  public:
    SizedTerminal(unsigned short columns, unsigned short rows) {
        master_ = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
        if (master_ < 0 || grantpt(master_) != 0 || unlockpt(master_) != 0) {
            throw std::runtime_error("no pseudo-terminal");
        }
        name_ = ptsname(master_);
        const winsize size{rows, columns, 0, 0};
        if (ioctl(master_, TIOCSWINSZ, &size) != 0) {
            throw std::runtime_error("cannot size the pseudo-terminal");
        }
    }
    ~SizedTerminal() { close(master_); }
    SizedTerminal(const SizedTerminal&) = delete;
    SizedTerminal& operator=(const SizedTerminal&) = delete;

    struct Ended {
        int status = -1;
        long peakKibibytes = 0;
        std::string shown;
    };

    // Runs the program in `folder` under an address-space limit; the
    // terminal's output is read until the program has ended.
    Ended run(const std::filesystem::path& folder, unsigned long long addressSpace) {
        const pid_t child = fork();
        if (child == 0) {
            const int nothing = open("/dev/null", O_RDONLY);
            setsid();
            const int terminal = open(name_.c_str(), O_RDWR);
            const rlimit limit{addressSpace, addressSpace};
            if (nothing < 0 || terminal < 0 || dup2(nothing, 0) < 0 || dup2(terminal, 1) < 0 ||
                chdir(folder.c_str()) != 0 || setrlimit(RLIMIT_AS, &limit) != 0) {
                _exit(127);
            }
            const std::string program = programPath().string();
            setenv("TERM", "xterm", 1);
            execl(program.c_str(), program.c_str(), static_cast<char*>(nullptr));
            _exit(127);
        }
        Ended ended;
        std::array<char, 65536> buffer{};
        for (;;) {
            const ssize_t got = read(master_, buffer.data(), buffer.size());
            if (got > 0) {
                ended.shown.append(buffer.data(), static_cast<std::size_t>(got));
            } else if (got < 0 && errno == EINTR) {
                continue;
            } else {
                break;  // EIO once the program has closed its end
            }
        }
        int status = 0;
        rusage usage{};
        while (wait4(child, &status, 0, &usage) < 0 && errno == EINTR) {
        }
        ended.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        ended.peakKibibytes = usage.ru_maxrss;
        return ended;
    }

  private:
    int master_ = -1;
    std::string name_;
};

// A terminal that says it has 65535 columns and rows gets a screen of the
// program's largest size, not one of billions of cells.
TEST(MemoryLimits, AnAbsurdTerminalSizeCostsLittleMemory) {
    SKIP_UNLESS_ADDRESS_SPACE_IS_OURS();
    TempFolder board;
    board.write("bramwick.cfg", settings());
    board.write("callers.log", downloads(5000, 20));
    SizedTerminal terminal(65535, 65535);

    const SizedTerminal::Ended ended = terminal.run(board.path(), 1024 * mebibyte);

    EXPECT_EQ(ended.status, 0) << ended.shown.substr(0, 200);
    EXPECT_LT(ended.peakKibibytes, 64 * 1024);
    EXPECT_NE(ended.shown.find("Callers.log"), std::string::npos) << ended.shown.substr(0, 200);
    EXPECT_NE(board.read("TOPTEN.TXT").find("N0000000.ZIP"), std::string::npos);
}

}  // namespace
}  // namespace bramwick::testing
