/*
 * Drives a private tmux server, so that tests can run a command in a real terminal and read back
 * its rows, colours and cursor. The constructor starts the server on a socket in its own control
 * folder, and the destructor kills it. Every request in between goes through tmux(), which runs
 * the tmux client by way of runTool and throws when it fails. Output reaches the pane with a
 * delay, so callers poll with waitUntil or waitForText before they compare.
 */
#include "e2e/tmux_session.hpp"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <sstream>
#include <stdexcept>
#include <thread>

namespace bramwick::testing {

namespace {

constexpr const char* sessionName = "bramwick";

// The status stays -1 for a program that did not exit normally, such as one ended by a signal.
struct ToolResult {
    std::string output;
    int status = -1;
};

// Runs a program with its standard output collected; standard input is empty.
ToolResult runTool(const std::vector<std::string>& arguments) {
    int ends[2];
    // Close-on-exec keeps both pipe ends out of the program run; dup2 below gives it a copy of the
    // write end that stays open.
    if (pipe2(ends, O_CLOEXEC) != 0) {
        throw std::runtime_error("pipe");
    }
    // execvp wants writable, null-terminated pointers, so they point into this copy, which must
    // not change once they are taken.
    std::vector<std::string> argv = arguments;
    std::vector<char*> argp;
    argp.reserve(argv.size() + 1);
    for (std::string& argument : argv) {
        argp.push_back(argument.data());
    }
    argp.push_back(nullptr);

    const pid_t child = fork();
    if (child < 0) {
        close(ends[0]);
        close(ends[1]);
        throw std::runtime_error("fork");
    }
    if (child == 0) {
        const int nothing = open("/dev/null", O_RDONLY);
        if (nothing < 0 || dup2(nothing, 0) < 0 || dup2(ends[1], 1) < 0) {
            _exit(127);
        }
        execvp(argp[0], argp.data());
        // Reached only when execvp fails, so a missing tmux shows up as status 127.
        _exit(127);
    }
    // With the parent's write end left open, read would never report the end of the output.
    close(ends[1]);
    ToolResult result;
    std::array<char, 4096> buffer;
    for (;;) {
        const ssize_t got = read(ends[0], buffer.data(), buffer.size());
        if (got > 0) {
            result.output.append(buffer.data(), static_cast<std::size_t>(got));
        } else if (got == 0 || errno != EINTR) {
            break;
        }
    }
    close(ends[0]);
    int status = 0;
    // Waits only after the pipe is drained: a child blocked on a full pipe would never exit.
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}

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
    arguments.insert(arguments.end(), command.begin(), command.end());
    // Options for tmux itself have to stand before the new-session command.
    std::vector<std::string> start{"tmux", "-S", socket_, "-f",
                                   (control_.path() / "tmux.conf").string()};
    start.insert(start.end(), arguments.begin(), arguments.end());
    if (runTool(start).status != 0) {
        throw std::runtime_error("tmux would not start a session");
    }
}

TmuxSession::~TmuxSession() {
    try {
        runTool({"tmux", "-S", socket_, "kill-server"});
    } catch (const std::exception&) {
        // A server that cannot be told to stop ends with its last session.
    }
}

std::string TmuxSession::tmux(std::vector<std::string> arguments) const {
    arguments.insert(arguments.begin(), {"tmux", "-S", socket_});
    const ToolResult result = runTool(arguments);
    if (result.status != 0) {
        // Elements 0 to 2 are tmux, -S and the socket, so element 3 is the tmux command that
        // failed.
        throw std::runtime_error("tmux " + arguments[3] + " failed");
    }
    return result.output;
}

std::vector<std::string> TmuxSession::screen() const {
    std::istringstream lines(tmux({"capture-pane", "-p", "-t", sessionName}));
    std::vector<std::string> rows;
    for (std::string line; std::getline(lines, line);) {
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
    values >> cursor.row >> cursor.column >> visible;
    // tmux reports the cursor from 0, while TmuxCursor counts from 1 like the Console's model.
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

// The condition is tested before the clock, so it runs at least once even with a timeout of zero.
// An exception from it, such as a failed tmux call, ends the wait.
bool TmuxSession::waitUntil(const std::function<bool()>& condition,
                            std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        if (condition()) {
            return true;
        }
        if (std::chrono::steady_clock::now() > deadline) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

// Looks at one row at a time, so text wrapped over two rows is not found.
bool TmuxSession::waitForText(std::string_view text, std::chrono::milliseconds timeout) const {
    return waitUntil(
        [&] {
            return std::ranges::any_of(screen(), [&](const std::string& row) {
                return row.find(text) != std::string::npos;
            });
        },
        timeout);
}

}  // namespace bramwick::testing
