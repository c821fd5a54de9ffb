#pragma once
// Runs a program as a child process with standard input empty, and collects
// what it writes and how it exits.

#include <filesystem>
#include <string>
#include <vector>

namespace bramwick::testing {

struct ChildResult {
    std::string standardOutput;
    std::string standardError;  // empty when it went to standard output
    int exitStatus = -1;        // -1 when it did not exit normally
    int signal = 0;             // the signal that ended it, 0 when it exited
};

// A resource limit (RLIMIT_AS, RLIMIT_FSIZE...) set in the child before it
// starts the program, soft and hard alike; POSIX only.
struct ChildLimit {
    int resource;
    unsigned long long value;
};

struct ChildOptions {
    std::filesystem::path folder;  // where it runs; empty: here
    bool errorsToOutput = false;   // standard error joins standard output
    std::vector<ChildLimit> limits{};
};

// The program is looked up on PATH unless the first argument holds a slash.
ChildResult runChild(const std::vector<std::string>& arguments, const ChildOptions& options = {});

}  // namespace bramwick::testing
