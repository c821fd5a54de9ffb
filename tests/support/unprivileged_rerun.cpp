/*
 * Starts this test program again through setpriv as user and group 65534, with a filter that picks
 * the tests, and expects the rerun to pass. The child's two outputs share one pipe, so the report
 * keeps them in the order written and appears whole in a failed expectation. The parent reads to
 * the end of the pipe before it waits for the child.
 */
#include "support/unprivileged_rerun.hpp"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <array>
#include <cerrno>
#include <filesystem>
#include <stdexcept>
#include <vector>

namespace bramwick::testing {

namespace {

struct Rerun {
    int exitStatus = -1;  // -1 when it did not exit normally
    std::string output;   // standard output and error together
};

Rerun rerunAsOrdinaryUser(const std::string& filter) {
    // Read in this process, since in setpriv the same link would lead to setpriv.
    const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
    std::vector<std::string> arguments{"setpriv",
                                       "--reuid=65534",
                                       "--regid=65534",
                                       "--clear-groups",
                                       self,
                                       "--gtest_filter=" + filter,
                                       "--gtest_color=no"};
    // These pointers lead into the strings of arguments, which must not change before execvp.
    std::vector<char*> argv;
    argv.reserve(arguments.size() + 1);
    for (std::string& argument : arguments) {
        argv.push_back(argument.data());
    }
    argv.push_back(nullptr);

    int output[2];
    if (pipe2(output, O_CLOEXEC) != 0) {
        throw std::runtime_error("pipe");
    }
    const pid_t child = fork();
    if (child < 0) {
        throw std::runtime_error("fork");
    }
    if (child == 0) {
        if (dup2(output[1], 1) < 0 || dup2(output[1], 2) < 0) {
            _exit(127);
        }
        execvp(argv[0], argv.data());
        _exit(127);
    }
    // Without this the loop below would wait for ever, as the parent itself would keep the pipe
    // open.
    close(output[1]);
    Rerun rerun;
    std::array<char, 4096> buffer;
    for (;;) {
        const ssize_t got = read(output[0], buffer.data(), buffer.size());
        if (got > 0) {
            rerun.output.append(buffer.data(), static_cast<std::size_t>(got));
        } else if (got == 0 || errno != EINTR) {
            break;
        }
    }
    close(output[0]);
    int status = 0;
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    rerun.exitStatus = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return rerun;
}

}  // namespace

void expectPassAsOrdinaryUser(const std::string& filter) {
    const Rerun rerun = rerunAsOrdinaryUser(filter);
    EXPECT_EQ(rerun.exitStatus, 0) << rerun.output;
    // An exit status of 0 does not show that a test ran: the filter may match none, or the test
    // may skip itself.
    EXPECT_NE(rerun.output.find("[       OK ]"), std::string::npos) << rerun.output;
    EXPECT_EQ(rerun.output.find("[  SKIPPED ]"), std::string::npos) << rerun.output;
}

}  // namespace bramwick::testing
