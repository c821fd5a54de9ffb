/*
 * Starts the program in a board folder with no terminal on its standard input or output and
 * returns without waiting for it, so the caller has to reap the child. Two helpers then judge a
 * run by the dot files in a folder and the CR LF line ends in a text.
 */
#include "e2e/unattended_run.hpp"

#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <csignal>

#include "e2e/binary_run.hpp"
#include "support/temp_folder.hpp"

namespace bramwick::testing {

pid_t startUnattended(const std::filesystem::path& board) {
    const std::string program = programPath().string();
    const pid_t child = fork();
    if (child == 0) {
        const int nothing = open("/dev/null", O_RDWR);
        const rlimit noCore{0, 0};
        setrlimit(RLIMIT_CORE, &noCore);
        // As from a scheduler: the signals that end a run are not ignored,
        // whatever the test itself was started with (nohup, a background job).
        for (const int number : {SIGHUP, SIGINT, SIGQUIT, SIGTERM}) {
            signal(number, SIG_DFL);
        }
        if (nothing < 0 || dup2(nothing, 0) < 0 || dup2(nothing, 1) < 0 ||
            chdir(board.c_str()) != 0) {
            _exit(127);
        }
        execl(program.c_str(), program.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    // Only the parent gets here: with the child's pid, or -1 when fork failed.
    return child;
}

std::vector<std::string> hiddenFiles(const std::filesystem::path& folder) {
    std::vector<std::string> names;
    for (const std::string& name : entryNames(folder)) {
        if (name.front() == '.') {
            names.push_back(name);
        }
    }
    return names;
}

int lineCount(const std::string& text) {
    int lines = 0;
    // The search resumes past the pair just counted; text after the last CR LF adds nothing.
    for (std::size_t at = text.find("\r\n"); at != std::string::npos;
         at = text.find("\r\n", at + 2)) {
        ++lines;
    }
    return lines;
}

}  // namespace bramwick::testing
