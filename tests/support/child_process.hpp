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
};

struct ChildOptions {
    std::filesystem::path folder;  // where it runs; empty: here
    bool errorsToOutput = false;   // standard error joins standard output
};

// The program is looked up on PATH unless the first argument holds a slash.
ChildResult runChild(const std::vector<std::string>& arguments, const ChildOptions& options = {});

}  // namespace bramwick::testing
