#pragma once
// A command run in a detached tmux session of a chosen size, on a server of
// its own: the test reads the screen, the colours and the cursor as a person
// would see them, and types keys.

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "support/temp_folder.hpp"

namespace bramwick::testing {

struct TmuxCursor {
    int row;     // counted from 1
    int column;  // counted from 1
    bool visible;
    bool operator==(const TmuxCursor&) const = default;
};

class TmuxSession {
  public:
    // Starts `command` (a program and its arguments) in `folder`. The pane
    // stays on the screen when the command ends.
    TmuxSession(const std::vector<std::string>& command, const std::filesystem::path& folder,
                int columns = 80, int rows = 25);
    ~TmuxSession();
    TmuxSession(const TmuxSession&) = delete;
    TmuxSession& operator=(const TmuxSession&) = delete;

    // Every row of the pane, without the blanks at its end.
    std::vector<std::string> screen() const;
    // One row (counted from 1) with tmux's SGR sequences for its colours.
    std::string rowWithColours(int row) const;
    TmuxCursor cursor() const;
    // A tmux format such as "#{pane_dead} #{pane_dead_status}", expanded for the pane.
    std::string display(std::string_view format) const;

    // Keys as tmux names them ("x", "Enter", "C-c").
    void sendKeys(const std::vector<std::string>& keys) const;
    // The pane takes the new size, and the program in it gets SIGWINCH.
    void resize(int columns, int rows) const;
    // Every byte that reaches the pane from now on is also appended to `file`
    // (tmux's pipe-pane), as the terminal got it.
    void recordOutput(const std::filesystem::path& file) const;

    // Polls until `condition` holds; false when `timeout` passed first.
    static bool waitUntil(const std::function<bool()>& condition,
                          std::chrono::milliseconds timeout = std::chrono::seconds(10));
    bool waitForText(std::string_view text,
                     std::chrono::milliseconds timeout = std::chrono::seconds(10)) const;

  private:
    std::string tmux(std::vector<std::string> arguments) const;

    TempFolder control_;  // the server's configuration and socket, gone with the test
    std::string socket_;
};

}  // namespace bramwick::testing
