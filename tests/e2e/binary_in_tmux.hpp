#pragma once
// The built program in a tmux pane, started as a job of a small shell script
// with job control: the script keeps the terminal modes from before and
// after the run, the program's process id and its exit status, and when
// Ctrl-Z stops the program, the modes it left and a way to continue it in
// the foreground. The pane then stays as the run left it.

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "e2e/tmux_session.hpp"
#include "support/temp_folder.hpp"

namespace bramwick::testing {

struct PaneSize {
    int columns = 80;
    int rows = 25;
};

class BinaryInTmux {
  public:
    // Runs the program in `board` on a pane of `size`. `beforeRun` and
    // `afterRun` are shell text that the script runs in the same pane before
    // the program and after it has ended. `command` starts the program in
    // its own way (setpriv, prlimit... and a copy of it), in the same process.
    explicit BinaryInTmux(const std::filesystem::path& board, const std::string& beforeRun = "",
                          PaneSize size = {}, const std::string& afterRun = "",
                          const std::vector<std::string>& command = {});

    const TmuxSession& pane() const { return session_; }

    // The program's process id, once it has started (-1 if it never does).
    pid_t pid() const;
    // Started and not yet ended.
    bool running() const;
    // The exit status, 128 + the signal's number when a signal ended it.
    std::optional<int> waitForExit(
        std::chrono::milliseconds timeout = std::chrono::seconds(10)) const;

    // `stty -g` in the pane before and after the program.
    std::string modesBefore() const;
    std::string modesAfter() const;

    // Once the program has stopped (Ctrl-Z): `stty -g` of the terminal it
    // left behind; nothing if it did not stop within the timeout.
    std::optional<std::string> waitUntilStopped(
        std::chrono::milliseconds timeout = std::chrono::seconds(10)) const;
    // The script brings the stopped program back to the foreground ("fg").
    void continueInForeground() const;

  private:
    std::optional<std::string> controlFile(const char* name) const;

    TempFolder control_;
    TmuxSession session_;
};

}  // namespace bramwick::testing
