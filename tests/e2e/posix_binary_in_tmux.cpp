/*
 * Runs a command in a tmux pane under a generated shell script, and follows it through small files
 * in a control folder. The script records the command's pid, the terminal modes and finally the
 * exit status; the methods poll for those files or read them. A stop by SIGTSTP parks the script
 * until the test creates a file that lets it go on.
 */
#include "e2e/binary_in_tmux.hpp"

#include <signal.h>

#include <fstream>
#include <iterator>

#include "e2e/binary_run.hpp"

namespace bramwick::testing {

namespace {

// $1 the control folder, then the command. Files appear whole (written, then
// renamed), so a test never reads half of one. With job control (set -m) the
// program runs in a process group of its own, as from an interactive shell,
// and a stop returns to the script. No core files from SIGQUIT.
constexpr const char* scriptStart = R"(set -m
ulimit -c 0
stty -g > "$1/modes-before"
)";
// The inner shell writes its own pid and then becomes the command by exec, so the recorded pid is
// the command's.
constexpr const char* scriptRun = R"(
sh -c 'echo $$ > "$1/pid.new" && mv "$1/pid.new" "$1/pid" && shift && exec "$@"' sh "$@"
status=$?
while [ $status = )";
// Both files are removed before `fg`, so that a second stop is reported afresh and waits again.
constexpr const char* scriptStopped = R"( ]; do
    stty -g > "$1/modes-stopped.new"
    mv "$1/modes-stopped.new" "$1/modes-stopped"
    while [ ! -e "$1/continue" ]; do sleep 0.02; done
    rm "$1/continue" "$1/modes-stopped"
    fg > /dev/null
    status=$?
done
stty -g > "$1/modes-after"
)";
// The status comes last: once it exists, modes-after and the effects of `afterRun` do too. The
// sleep keeps the pane open for the test to look at.
constexpr const char* scriptEnd = R"(
echo $status > "$1/status.new"
mv "$1/status.new" "$1/status"
exec sleep 86400
)";

std::string withoutLineEnd(std::string text) {
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) {
        text.pop_back();
    }
    return text;
}

// A stopped job yields 128 plus the signal's number, so with SIGTSTP as 20 the loop runs while the
// status is 148.
std::string script(const std::string& beforeRun, const std::string& afterRun) {
    return std::string(scriptStart) + beforeRun + scriptRun + std::to_string(128 + SIGTSTP) +
           scriptStopped + afterRun + scriptEnd;
}

}  // namespace

BinaryInTmux::BinaryInTmux(const std::filesystem::path& board, const std::string& beforeRun,
                           PaneSize size, const std::string& afterRun,
                           const std::vector<std::string>& command)
    : session_(
          [&] {
              // The script must exist before the session starts it, so control_ has to be
              // constructed before session_.
              control_.write("run.sh", script(beforeRun, afterRun));
              std::vector<std::string> words{"sh", (control_.path() / "run.sh").string(),
                                             control_.path().string()};
              if (command.empty()) {
                  words.push_back(programPath().string());
              }
              words.insert(words.end(), command.begin(), command.end());
              return words;
          }(),
          board, size.columns, size.rows) {}

std::optional<std::string> BinaryInTmux::controlFile(const char* name) const {
    std::ifstream in(control_.path() / name, std::ios::binary);
    if (!in) {
        return std::nullopt;
    }
    return withoutLineEnd({std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()});
}

// Gives -1 if no pid appears in time; check for it before signalling, as kill() takes -1 for every
// process it may reach.
pid_t BinaryInTmux::pid() const {
    std::optional<std::string> text;
    TmuxSession::waitUntil([&] { return (text = controlFile("pid")).has_value(); });
    return text ? static_cast<pid_t>(std::stol(*text)) : -1;
}

// Stays true while the program is stopped and while `afterRun` runs.
bool BinaryInTmux::running() const {
    return controlFile("pid").has_value() && !controlFile("status").has_value();
}

std::optional<int> BinaryInTmux::waitForExit(std::chrono::milliseconds timeout) const {
    std::optional<std::string> text;
    if (!TmuxSession::waitUntil([&] { return (text = controlFile("status")).has_value(); },
                                timeout)) {
        return std::nullopt;
    }
    return std::stoi(*text);
}

std::string BinaryInTmux::modesBefore() const {
    return controlFile("modes-before").value_or("");
}

std::string BinaryInTmux::modesAfter() const {
    return controlFile("modes-after").value_or("");
}

std::optional<std::string> BinaryInTmux::waitUntilStopped(std::chrono::milliseconds timeout) const {
    std::optional<std::string> modes;
    TmuxSession::waitUntil([&] { return (modes = controlFile("modes-stopped")).has_value(); },
                           timeout);
    return modes;
}

// Call it after waitUntilStopped() has returned modes: a file left early would let the next stop
// pass at once.
void BinaryInTmux::continueInForeground() const {
    control_.write("continue", "");
}

}  // namespace bramwick::testing
