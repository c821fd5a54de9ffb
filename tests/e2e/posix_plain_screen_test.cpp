// A terminal that cannot place its cursor (TERM=dumb) gets the run's text as
// plain lines, and a run whose standard output is redirected leaves the
// terminal alone: no escape sequence, no change of its modes, no prompt.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "e2e/binary_in_tmux.hpp"
#include "e2e/fifo_writer.hpp"
#include "e2e/pane_checks.hpp"
#include "support/temp_folder.hpp"

namespace bramwick::testing {
namespace {

// Both tests expect this text on row 1, so a run that cleared the screen or wrote from its top
// would fail. The closing newline ends the command, which lets each test append another.
constexpr const char* shellLine = "printf 'left by the shell\\n'\n";

TEST(PlainScreen, DumbTerminalShowsTheTextAsPlainLines) {
    TempFolder board;
    // The test never creates this folder, which is what brings the "Path not found" report and
    // exit status 76.
    board.write("bramwick.cfg", boardSettings("NOSUCH\\"));
    board.write("callers.log", downloads(3));
    BinaryInTmux run(board.path(), std::string(shellLine) + "export TERM=dumb\n");
    const TmuxSession& pane = run.pane();
    ASSERT_TRUE(pane.waitForText(promptText));

    const std::vector<std::string> expected{
        "left by the shell",
        "Processing Callers.log",
        "...",
        "Path not found in module BRAMWICK at address 0008:0011",
        "",
        std::string(promptText)};
    std::vector<std::string> rows = pane.screen();
    // Only the six rows down to the prompt are compared; the three dots stand for the three
    // downloads.
    rows.resize(expected.size());
    EXPECT_EQ(rows, expected);
    for (int number = 1; number <= static_cast<int>(expected.size()); ++number) {
        EXPECT_EQ(pane.rowWithColours(number).find('\x1b'), std::string::npos)
            << "row " << number << " has colours: " << pane.rowWithColours(number);
    }
    EXPECT_TRUE(pane.cursor().visible);

    pressKeyAtPrompt(pane);
    EXPECT_EQ(run.waitForExit(), 76);
    expectTerminalAsFound(run);
}

TEST(PlainScreen, RedirectedOutputLeavesTheTerminalAlone) {
    TempFolder board;
    board.write("bramwick.cfg", boardSettings("NOSUCH\\"));
    FifoWriter log(board.path() / "callers.log");
    // Redirects the shell itself, so the program inherits it. It follows the printf, whose text
    // therefore still reaches the pane.
    BinaryInTmux run(board.path(), std::string(shellLine) + "exec > output\n");
    const TmuxSession& pane = run.pane();
    ASSERT_TRUE(log.write(downloads(3)));
    // Read before the log is closed: a reader of a pipe meets no end of file while the writer
    // holds it open, so the run is still at its log.
    EXPECT_EQ(terminalModes(pane), run.modesBefore()) << "the run changed the modes";
    log.close();

    EXPECT_EQ(run.waitForExit(), 76) << "no prompt, no wait";
    // Standard error, still the terminal, has the line that names the file.
    const std::string line = "bramwick: " + std::filesystem::canonical(board.path()).string() +
                             "/NOSUCH/TOPTEN.ANS: Path not found (No such file or directory)";
    std::vector<std::string> expected(25);
    expected[0] = "left by the shell";
    // The pane wraps at 80 columns: bytes 0 to 79 go to row 2, bytes 80 to 159 to row 3. The other
    // rows stay empty, so stray output fails the comparison.
    for (std::size_t at = 0; at < line.size(); at += 80) {
        expected[1 + at / 80] = line.substr(at, 80);
    }
    EXPECT_EQ(pane.screen(), expected);
    // Binary mode and an exact comparison: an escape sequence, a prompt or a lost CR would show.
    std::ifstream output(board.path() / "output", std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(output), {}),
              "Processing Callers.log\r\n"
              "...\r\nPath not found in module BRAMWICK at address 0008:0011\r\n");
    expectTerminalAsFound(run);
}

}  // namespace
}  // namespace bramwick::testing
