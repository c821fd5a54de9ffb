/*
 * Runs a check in a forked copy of the process, so that whatever it does to its own process ends
 * with that copy. The text of a failure, or of a RunError, comes back through a pipe; an empty
 * text means that the check passed.
 */
#include "support/child_check.hpp"

#include <sys/wait.h>
#include <unistd.h>

#include <array>

#include "platform/run_error.hpp"

namespace bramwick::testing {

std::string inChild(const std::function<std::string()>& check) {
    int out[2];
    if (pipe(out) != 0) {
        return "no pipe";
    }
    const pid_t child = fork();
    if (child == 0) {
        close(out[0]);
        std::string failure;
        try {
            failure = check();
        } catch (const RunError& error) {
            failure = error.what();
        }
        const bool sent = failure.empty() || ::write(out[1], failure.data(), failure.size()) ==
                                                 static_cast<ssize_t>(failure.size());
        // _exit runs no exit handlers and flushes no stdio buffers copied from the parent.
        _exit(sent ? 0 : 1);
    }
    // While the parent holds a write end itself, the read below never meets the end.
    close(out[1]);
    std::string failure;
    std::array<char, 256> buffer;
    for (ssize_t got; (got = read(out[0], buffer.data(), buffer.size())) > 0;) {
        failure.append(buffer.data(), static_cast<std::size_t>(got));
    }
    close(out[0]);
    int status = 0;
    waitpid(child, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        failure += " (the child did not end well)";
    }
    return failure;
}

}  // namespace bramwick::testing
