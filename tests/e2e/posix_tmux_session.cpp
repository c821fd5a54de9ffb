/*
 * Runs a command in a detached tmux session of a given size and lets a test type into it and read
 * what it shows. Each request is a separate tmux client process that finds the server through the
 * socket in the session's own control folder, so a user's other tmux servers are not touched.
 * Reads are snapshots of a pane that goes on changing, which is why tests poll them through the
 * waiting methods. Rows and columns count from 1 here, while tmux counts from 0.
 */
#include "e2e/tmux_session.hpp"

#include "support/child_process.hpp"

#include <unistd.h>

#include <algorithm>
#include <sstream>
#include <stdexcept>
#include <thread>

namespace bramwick::testing {

namespace {

constexpr const char* sessionName = "bramwick";

}  // namespace

// The socket's path is built from control_, so control_ must be declared before socket_ in the
// class.
TmuxSession::TmuxSession(const std::vector<std::string>& command,
                         const std::filesystem::path& folder, int columns, int rows)
    : socket_((control_.path() / "tmux.socket").string()) {
    // No status line (it would take a row), no user configuration, and a dead
    // pane kept so that what it showed can still be read.
    control_.write("tmux.conf",
                   "set -g status off\n"
                   "set -g remain-on-exit on\n"
                   "set -g default-terminal screen\n");
    std::vector<std::string> arguments{"new-session", "-d",
                                       "-s",          sessionName,
                                       "-x",          std::to_string(columns),
                                       "-y",          std::to_string(rows),
                                       "-c",          folder.string()};
    // The command comes after the options, since tmux takes the words that follow them as the
    // program to run.
    arguments.insert(arguments.end(), command.begin(), command.end());
    std::vector<std::string> start{"tmux", "-S", socket_, "-f",
                                   (control_.path() / "tmux.conf").string()};
    start.insert(start.end(), arguments.begin(), arguments.end());
    if (runChild(start).exitStatus != 0) {
        throw std::runtime_error("tmux would not start a session");
    }
}

TmuxSession::~TmuxSession() {
    // An exception that left a destructor would end the whole test program.
    try {
        runChild({"tmux", "-S", socket_, "kill-server"});
    } catch (const std::exception&) {
        // A server that cannot be told to stop ends with its last session.
    }
}

std::string TmuxSession::tmux(std::vector<std::string> arguments) const {
    arguments.insert(arguments.begin(), {"tmux", "-S", socket_});
    const ChildResult result = runChild(arguments);
    if (result.exitStatus != 0) {
        // Three words were put in front, so index 3 is the tmux subcommand; callers must pass at
        // least that one.
        throw std::runtime_error("tmux " + arguments[3] + " failed");
    }
    return result.standardOutput;
}

std::vector<std::string> TmuxSession::screen() const {
    std::istringstream lines(tmux({"capture-pane", "-p", "-t", sessionName}));
    std::vector<std::string> rows;
    for (std::string line; std::getline(lines, line);) {
        // On a blank row the search gives npos, and npos + 1 wraps to 0, so the row becomes an
        // empty string.
        rows.push_back(line.substr(0, line.find_last_not_of(' ') + 1));
    }
    return rows;
}

std::string TmuxSession::rowWithColours(int row) const {
    const std::string line = std::to_string(row - 1);
    std::string captured =
        tmux({"capture-pane", "-p", "-e", "-t", sessionName, "-S", line, "-E", line});
    if (!captured.empty() && captured.back() == '\n') {
        captured.pop_back();
    }
    return captured;
}

TmuxCursor TmuxSession::cursor() const {
    std::istringstream values(display("#{cursor_y} #{cursor_x} #{cursor_flag}"));
    TmuxCursor cursor{};
    int visible = 0;
    // Read in the order of the format above: row before column, then the flag.
    values >> cursor.row >> cursor.column >> visible;
    ++cursor.row;
    ++cursor.column;
    cursor.visible = visible != 0;
    return cursor;
}

std::string TmuxSession::display(std::string_view format) const {
    std::string expanded = tmux({"display-message", "-p", "-t", sessionName, std::string(format)});
    if (!expanded.empty() && expanded.back() == '\n') {
        expanded.pop_back();
    }
    return expanded;
}

void TmuxSession::sendKeys(const std::vector<std::string>& keys) const {
    std::vector<std::string> arguments{"send-keys", "-t", sessionName};
    arguments.insert(arguments.end(), keys.begin(), keys.end());
    tmux(arguments);
}

void TmuxSession::resize(int columns, int rows) const {
    tmux({"resize-window", "-t", sessionName, "-x", std::to_string(columns), "-y",
          std::to_string(rows)});
}

void TmuxSession::recordOutput(const std::filesystem::path& file) const {
    tmux({"pipe-pane", "-o", "-t", sessionName, "cat >> '" + file.string() + "'"});
}

bool TmuxSession::waitUntil(const std::function<bool()>& condition,
                            std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        // Tested before the deadline, so a timeout of 0 ms still gets one look at the condition.
        if (condition()) {
            return true;
        }
        if (std::chrono::steady_clock::now() > deadline) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

bool TmuxSession::waitForText(std::string_view text, std::chrono::milliseconds timeout) const {
    return waitUntil(
        [&] {
            // Captures the screen afresh on each poll and searches row by row, so text that wraps
            // onto a second row is not found.
            return std::ranges::any_of(screen(), [&](const std::string& row) {
                return row.find(text) != std::string::npos;
            });
        },
        timeout);
}

}  // namespace bramwick::testing
