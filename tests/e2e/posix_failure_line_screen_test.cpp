// The line on standard error after a failure, where standard error is a
// terminal (tmux): on the terminal that shows the screen it waits until the
// key is pressed and the terminal is given back, then stands below the
// prompt; on another terminal it comes at once, after the report. A listing
// run puts its report and its line there, and nothing on standard output.

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "e2e/binary_in_tmux.hpp"
#include "e2e/binary_run.hpp"
#include "e2e/golden_boards.hpp"
#include "e2e/pane_checks.hpp"
#include "e2e/screen_layout.hpp"
#include "support/occurrences.hpp"
#include "support/temp_folder.hpp"

namespace bramwick::testing {
namespace {

using namespace std::chrono_literals;

// Longer than the prompt's pause: whatever the run writes before the key has
// been written by then.
constexpr auto settle = 500ms;

constexpr const char* report = "File not found in module BRAMWICK at address 0006:0001";

// The caller log in the board's folder, where there is none.
std::string settings() {
    return "\r\n\r\nTOPTEN.ANS\r\nTOPTEN.TXT\r\n\r\nTitle\r\n\r\n";
}

std::string failureLine(const TempFolder& board) {
    return "bramwick: " + std::filesystem::canonical(board.path()).string() +
           "/callers.log: File not found (No such file or directory)";
}

TEST(FailureLineOnTheScreen, FollowsThePromptOnceTheTerminalIsGivenBack) {
    TempFolder board;
    board.write("bramwick.cfg", settings());
    TempFolder record;
    const std::filesystem::path bytes = record.path() / "pane";
    BinaryInTmux run(board.path(), waitForGo);
    const TmuxSession& pane = run.pane();
    pane.recordOutput(bytes);
    board.write("go", "");

    // At the prompt the screen is the report's and the prompt's alone.
    ScreenLayout atThePrompt = ScreenLayout::afterScan(80, 25, 0);
    atThePrompt.reportAndPrompt(report);
    ASSERT_TRUE(pane.waitForText(promptText));
    std::this_thread::sleep_for(settle);
    EXPECT_EQ(pane.screen(), atThePrompt.screen());
    EXPECT_FALSE(pane.waitForText("bramwick: ", 0ms));
    EXPECT_FALSE(pane.cursor().visible);
    EXPECT_EQ(scrollRegion(pane), "0 23");
    ASSERT_TRUE(run.running());

    pressKeyAtPrompt(pane);
    EXPECT_EQ(run.waitForExit(), 53);
    expectTerminalAsFound(run);
    const std::string line = failureLine(board);
    expectLineBelowThePrompt(pane, line);
    // The rows of the screen stay as the run left them, the line below.
    ScreenLayout afterTheKey = atThePrompt;
    afterTheKey.lineEnd();
    afterTheKey.giveBack();
    afterTheKey.write(line);
    afterTheKey.lineEnd();
    EXPECT_EQ(pane.screen(), afterTheKey.screen());

    // As the terminal got them: the line once, the last bytes, after the
    // prompt's line end, the scroll region reset and the cursor placed there
    // and shown; its LF made CR LF by the terminal's own output modes.
    const std::string tail = "system\x1b[6;1H\x1b[r\x1b[6;1H\x1b[?25h" + line + "\r\n";
    TmuxSession::waitUntil([&] { return fileBytes(bytes).ends_with(tail); }, 2s);
    const std::string got = fileBytes(bytes);
    EXPECT_TRUE(got.ends_with(tail)) << ::testing::PrintToString(got);
    EXPECT_EQ(occurrences(got, "bramwick: "), 1u) << ::testing::PrintToString(got);
}

// A second terminal, as a pseudo-terminal whose other end the test reads.
class OtherTerminal {
  public:
    OtherTerminal() {
        master_ = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
        if (master_ < 0 || grantpt(master_) != 0 || unlockpt(master_) != 0) {
            throw std::runtime_error("no pseudo-terminal");
        }
        name_ = ptsname(master_);
    }
    ~OtherTerminal() { close(master_); }
    OtherTerminal(const OtherTerminal&) = delete;
    OtherTerminal& operator=(const OtherTerminal&) = delete;

    const std::string& name() const { return name_; }

    // What has reached the terminal by the time `timeout` has passed
    // without another byte.
    std::string read(std::chrono::milliseconds timeout) {
        for (;;) {
            pollfd ready{master_, POLLIN, 0};
            if (poll(&ready, 1, static_cast<int>(timeout.count())) <= 0 ||
                (ready.revents & POLLIN) == 0) {
                return got_;
            }
            char buffer[512];
            const ssize_t count = ::read(master_, buffer, sizeof buffer);
            if (count <= 0) {
                return got_;
            }
            got_.append(buffer, static_cast<std::size_t>(count));
        }
    }

  private:
    int master_ = -1;
    std::string name_;
    std::string got_;
};

// Standard error on another terminal than the screen's gets the line at
// once, before the prompt; the screen shows nothing of it.
TEST(FailureLineOnTheScreen, AnotherTerminalGetsTheLineAtOnce) {
    TempFolder board;
    board.write("bramwick.cfg", settings());
    OtherTerminal other;
    BinaryInTmux run(board.path(), "exec 2>" + other.name() + "\n");
    const TmuxSession& pane = run.pane();
    ScreenLayout atThePrompt = ScreenLayout::afterScan(80, 25, 0);
    atThePrompt.reportAndPrompt(report);
    ASSERT_TRUE(pane.waitForText(promptText));

    EXPECT_EQ(other.read(settle), failureLine(board) + "\r\n");
    EXPECT_TRUE(run.running()) << "the line came after the key";
    EXPECT_EQ(pane.screen(), atThePrompt.screen());

    pressKeyAtPrompt(pane);
    EXPECT_EQ(run.waitForExit(), 53);
    expectTerminalAsFound(run);
    EXPECT_EQ(other.read(100ms), failureLine(board) + "\r\n") << "the line came twice";
    atThePrompt.lineEnd();
    EXPECT_EQ(pane.screen(), atThePrompt.screen());
    EXPECT_EQ(pane.cursor(), (TmuxCursor{6, 1, true}));
}

// A listing run whose standard output is a file and standard error the
// terminal: the report and the line on the terminal, the file empty.
TEST(FailureLineOnTheScreen, AListingPutsItsFailureOnStandardErrorAlone) {
    TempFolder board;
    board.write("bramwick.cfg", settings());
    TempFolder record;
    const std::filesystem::path listed = record.path() / "listed";
    BinaryInTmux run(board.path(), "exec >'" + listed.string() + "'\n", {}, "",
                     {programPath().string(), "--list"});

    ASSERT_EQ(run.waitForExit(), 53) << "waiting for a key?";
    const std::string line = failureLine(board);
    ASSERT_TRUE(run.pane().waitForText(line.substr(0, 40)));
    const std::vector<std::string> rows = run.pane().screen();
    ASSERT_GE(rows.size(), 4u);
    EXPECT_EQ(rows[0], "");
    EXPECT_EQ(rows[1], report);
    // From the third row on, wrapped at the pane's 80 columns.
    std::string shown;
    for (std::size_t at = 2; at < rows.size() && shown.size() < line.size(); ++at) {
        shown += rows[at];
        if (shown.size() < line.size()) {
            shown.resize((at - 1) * 80, ' ');
        }
    }
    EXPECT_EQ(shown, line);
    EXPECT_EQ(fileBytes(listed), "");
    EXPECT_EQ(run.modesAfter(), run.modesBefore());
}

// 0x9B is CSI, and C2 9B its UTF-8 form: from a folder line of bramwick.cfg,
// CSI 2J would clear the terminal of a listing's standard error. A file
// gets the path's bytes as they are.
TEST(FailureLineOnTheScreen, ItsPathShowsC1ControlsEscapedOnATerminalAlone) {
    TempFolder board;
    board.write("bramwick.cfg", std::string("LOGS\xC2\x9B") + "2J\\" + settings());
    const std::string folder = std::filesystem::canonical(board.path()).string() + "/LOGS\xC2";
    const auto lineWith = [&](const std::string& csi) {
        return "bramwick: " + folder + csi +
               "2J/callers.log: Path not found (No such file or directory)";
    };
    TempFolder record;
    const std::filesystem::path bytes = record.path() / "pane";
    BinaryInTmux run(board.path(), std::string(waitForGo) + "exec >/dev/null\n", {}, "",
                     {programPath().string(), "--list"});
    run.pane().recordOutput(bytes);
    board.write("go", "");

    ASSERT_EQ(run.waitForExit(), 76);
    const std::string escapedLine = lineWith("\\x9B") + "\r\n";
    TmuxSession::waitUntil([&] { return fileBytes(bytes).ends_with(escapedLine); }, 2s);
    const std::string got = fileBytes(bytes);
    EXPECT_TRUE(got.ends_with(escapedLine)) << ::testing::PrintToString(got);
    EXPECT_EQ(got.find('\x9B'), std::string::npos) << ::testing::PrintToString(got);

    const ChildResult intoAFile =
        runChild({"sh", "-c", "exec \"$0\" --list >/dev/null 2>errors", programPath().string()},
                 {.folder = board.path()});
    EXPECT_EQ(intoAFile.exitStatus, 76);
    EXPECT_TRUE(board.read("errors").ends_with(lineWith("\x9B") + "\n"))
        << ::testing::PrintToString(board.read("errors"));
}

}  // namespace
}  // namespace bramwick::testing
