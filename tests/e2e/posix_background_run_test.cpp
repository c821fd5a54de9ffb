// A run started in the background of an interactive shell (`bramwick &`)
// leaves the terminal to the shell: plain text, no change of modes, no key
// prompt, no stop for its output even with `stty tostop`; it runs to its end,
// and SIGTERM ends it.

#include <signal.h>

#include <gtest/gtest.h>

#include <cctype>
#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "e2e/binary_run.hpp"
#include "e2e/fifo_writer.hpp"
#include "e2e/pane_checks.hpp"
#include "e2e/tmux_session.hpp"
#include "support/temp_folder.hpp"

namespace bramwick::testing {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// bash with job control in a pane, in the board's folder, its terminal set
// to stop background jobs that write to it. `stty -a` goes to the files
// "before" and "after" of a folder of its own.
class InteractiveShell {
  public:
    explicit InteractiveShell(const fs::path& board)
        : pane_({"env", "PS1=$ ", "HISTFILE=/dev/null", "bash", "--norc", "--noprofile", "-i"},
                board) {
        // Keys typed before the shell's first prompt would be echoed by the
        // terminal ahead of it, and the first row would not be the shell's.
        TmuxSession::waitUntil([&] { return row(pane_, 1).starts_with('$'); });
        type("stty tostop; stty -a > " + modes("before"));
    }

    const TmuxSession& pane() const { return pane_; }
    void type(const std::string& line) const { pane_.sendKeys({line, "Enter"}); }

    std::string modes(const char* name) const { return (control_.path() / name).string(); }
    std::string modesBefore() const { return control_.read("before"); }
    bool modesAfterShown() const { return fs::exists(control_.path() / "after"); }
    std::string modesAfter() const { return control_.read("after"); }

    // The rows as the shell left them: the first is the line typed first.
    bool shellRowsKept() const { return row(pane_, 1).rfind("$ stty tostop", 0) == 0; }

  private:
    TempFolder control_;
    TmuxSession pane_;
};

// What the typed line ends with: the job's status in a form that the line
// itself does not show.
std::string endOfJob(const InteractiveShell& shell) {
    return "; s=$?; stty -a > " + shell.modes("after") + "; echo \"status:$s.\"";
}

// The status that line printed, once the shell has the job back.
std::optional<int> jobStatus(const TmuxSession& pane) {
    std::optional<int> status;
    TmuxSession::waitUntil([&] {
        for (const std::string& line : pane.screen()) {
            const std::size_t at = line.find("status:");
            if (at != std::string::npos && at + 7 < line.size() &&
                std::isdigit(static_cast<unsigned char>(line[at + 7])) != 0) {
                status = std::stoi(line.substr(at + 7));
                return true;
            }
        }
        return false;
    });
    return status;
}

// The dots of the rows that hold nothing else: plain progress text.
int plainDots(const TmuxSession& pane) {
    int dots = 0;
    for (const std::string& line : pane.screen()) {
        if (!line.empty() && line.find_first_not_of('.') == std::string::npos) {
            dots += static_cast<int>(line.size());
        }
    }
    return dots;
}

std::string program() {
    return programPath().string();
}

TEST(BackgroundRun, RunsToItsEndWithoutTakingTheTerminal) {
    TempFolder board;
    board.write("bramwick.cfg", boardSettings());
    board.write("callers.log", downloads(300));
    const InteractiveShell shell(board.path());

    shell.type(program() + " & wait $!" + endOfJob(shell));
    EXPECT_EQ(jobStatus(shell.pane()), 0);
    EXPECT_FALSE(shell.pane().waitForText("Stopped", std::chrono::milliseconds(0)))
        << "the run stopped for its output";
    EXPECT_TRUE(fs::exists(board.path() / "TOPTEN.ANS"));
    EXPECT_TRUE(fs::exists(board.path() / "TOPTEN.TXT"));

    EXPECT_TRUE(shell.pane().waitForText("Processing Callers.log", std::chrono::milliseconds(0)));
    EXPECT_TRUE(shell.shellRowsKept()) << "the run cleared the screen";
    ASSERT_TRUE(TmuxSession::waitUntil([&] { return shell.modesAfterShown(); }));
    EXPECT_EQ(shell.modesAfter(), shell.modesBefore());
}

// The terminal is not the run's: a failure is reported, and no key is waited for.
TEST(BackgroundRun, ReportsAFailureWithoutAKeyPrompt) {
    TempFolder board;
    board.write("bramwick.cfg", boardSettings("NOSUCH\\"));
    board.write("callers.log", downloads(3));
    const InteractiveShell shell(board.path());

    shell.type(program() + " & wait $!" + endOfJob(shell));
    EXPECT_EQ(jobStatus(shell.pane()), 76);
    EXPECT_TRUE(shell.pane().waitForText("Path not found in module BRAMWICK at address 0008:0011",
                                         std::chrono::milliseconds(0)));
    EXPECT_FALSE(shell.pane().waitForText(promptText, std::chrono::milliseconds(0)));
    ASSERT_TRUE(TmuxSession::waitUntil([&] { return shell.modesAfterShown(); }));
    EXPECT_EQ(shell.modesAfter(), shell.modesBefore());
}

TEST(BackgroundRun, EndsBySigtermWhileItRuns) {
    TempFolder board;
    board.write("bramwick.cfg", boardSettings());
    FifoWriter log(board.path() / "callers.log");
    const InteractiveShell shell(board.path());

    shell.type(program() + " &");
    // The dots of a burst show with the next entry after a quiet spell.
    EXPECT_TRUE(log.write(downloads(199))) << "the run never opened its log";
    std::this_thread::sleep_for(60ms);
    log.write(downloads(1));
    EXPECT_TRUE(TmuxSession::waitUntil([&] { return plainDots(shell.pane()) == 200; }))
        << plainDots(shell.pane()) << " dots";
    // While it runs: the cursor and the scrolling area are still the shell's.
    EXPECT_TRUE(shell.pane().cursor().visible);
    EXPECT_EQ(scrollRegion(shell.pane()), "0 24");
    EXPECT_TRUE(shell.shellRowsKept()) << "the run cleared the screen";

    shell.type("kill -TERM %1; wait %1" + endOfJob(shell));
    EXPECT_EQ(jobStatus(shell.pane()), 128 + SIGTERM);
    ASSERT_TRUE(TmuxSession::waitUntil([&] { return shell.modesAfterShown(); }));
    EXPECT_EQ(shell.modesAfter(), shell.modesBefore());
}

}  // namespace
}  // namespace bramwick::testing
