/*
 * Runs a program with its standard input empty and its two outputs captured, and tells how it
 * ended. The parent closes its copies of the write ends, drains both pipes to their ends and only
 * then waits for the child. A child that cannot be set up or started exits with 127, which the
 * caller sees as an ordinary exit status.
 */
#include "support/child_process.hpp"

#include <fcntl.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <stdexcept>

namespace bramwick::testing {

namespace {

// Owns both ends of a pipe. An end set to -1 is closed already, so the parent can close one early
// and the destructor does not close it again.
struct Pipe {
    int readEnd = -1;
    int writeEnd = -1;
    Pipe() {
        int ends[2];
        // Close-on-exec keeps these descriptors out of the program started; the copies that dup2
        // makes do not carry the flag and stay open.
        if (pipe2(ends, O_CLOEXEC) != 0) {
            throw std::runtime_error("pipe");
        }
        readEnd = ends[0];
        writeEnd = ends[1];
    }
    ~Pipe() {
        closeRead();
        closeWrite();
    }
    Pipe(const Pipe&) = delete;
    Pipe& operator=(const Pipe&) = delete;
    void closeRead() {
        if (readEnd >= 0) {
            close(readEnd);
        }
        readEnd = -1;
    }
    void closeWrite() {
        if (writeEnd >= 0) {
            close(writeEnd);
        }
        writeEnd = -1;
    }
};

// Reads both pipes to their ends together, so neither can fill up and stall the child.
void drain(Pipe& out, Pipe& err, std::string& outText, std::string& errText) {
    std::array<char, 65536> buffer{};
    std::array<pollfd, 2> fds{pollfd{out.readEnd, POLLIN, 0}, pollfd{err.readEnd, POLLIN, 0}};
    std::array<std::string*, 2> texts{&outText, &errText};
    int open = 2;
    while (open > 0) {
        if (poll(fds.data(), fds.size(), -1) < 0) {
            if (errno == EINTR) {
                continue;
            }
            throw std::runtime_error("poll");
        }
        for (std::size_t i = 0; i < fds.size(); ++i) {
            if (fds[i].fd < 0 || fds[i].revents == 0) {
                continue;
            }
            const ssize_t got = read(fds[i].fd, buffer.data(), buffer.size());
            if (got > 0) {
                texts[i]->append(buffer.data(), static_cast<std::size_t>(got));
            } else if (got == 0 || errno != EINTR) {
                // poll passes over an entry with a negative descriptor, so the other pipe is still
                // waited for.
                fds[i].fd = -1;
                --open;
            }
        }
    }
}

}  // namespace

ChildResult runChild(const std::vector<std::string>& arguments, const ChildOptions& options) {
    Pipe out;
    Pipe err;
    // execvp takes pointers to writable characters. They point into this copy, which must stay
    // unchanged until the call.
    std::vector<std::string> argv = arguments;
    std::vector<char*> argp;
    argp.reserve(argv.size() + 1);
    for (std::string& argument : argv) {
        argp.push_back(argument.data());
    }
    argp.push_back(nullptr);

    const pid_t child = fork();
    if (child < 0) {
        throw std::runtime_error("fork");
    }
    if (child == 0) {
        const int nothing = open("/dev/null", O_RDONLY);
        const int errors = options.errorsToOutput ? out.writeEnd : err.writeEnd;
        if (nothing < 0 || dup2(nothing, 0) < 0 || dup2(out.writeEnd, 1) < 0 ||
            dup2(errors, 2) < 0 ||
            (!options.folder.empty() && chdir(options.folder.c_str()) != 0)) {
            _exit(127);
        }
        // Set last, so that a tight limit on open files, for one, cannot stop the steps above.
        for (const ChildLimit& limit : options.limits) {
            const rlimit value{static_cast<rlim_t>(limit.value), static_cast<rlim_t>(limit.value)};
            if (setrlimit(limit.resource, &value) != 0) {
                _exit(127);
            }
        }
        execvp(argp[0], argp.data());
        _exit(127);
    }
    out.closeWrite();
    err.closeWrite();
    ChildResult result;
    drain(out, err, result.standardOutput, result.standardError);
    int status = 0;
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    // An exit with 3 gives status 3 and signal 0; a death by SIGKILL gives -1 and 9.
    result.exitStatus = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    result.signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
    return result;
}

}  // namespace bramwick::testing
