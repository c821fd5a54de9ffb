#pragma once
// The built program in a tmux pane, started from a small shell script that
// keeps the terminal modes from before and after the run, the program's
// process id and its exit status; the pane then stays as the run left it.

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>

#include "e2e/tmux_session.hpp"
#include "support/temp_folder.hpp"

namespace bramwick::testing {

class BinaryInTmux {
  public:
    // Runs the program in `board`; `beforeRun` is shell text for the script
    // to run first in the same pane.
    explicit BinaryInTmux(const std::filesystem::path& board, const std::string& beforeRun = "");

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

  private:
    std::optional<std::string> controlFile(const char* name) const;

    TempFolder control_;
    TmuxSession session_;
};

}  // namespace bramwick::testing
