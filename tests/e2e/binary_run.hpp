#pragma once
// Runs the built program in a folder, with standard input and output
// redirected, and collects what it wrote and how it exited.

#include <filesystem>
#include <string>
#include <vector>

#include "support/child_process.hpp"

namespace bramwick::testing {

using BinaryResult = ChildResult;

// The program under test: the build's, or the copy that BRAMWICK_PROGRAM
// names (for runs as a user who may not reach the build folder).
std::filesystem::path programPath();

BinaryResult runBinary(const std::filesystem::path& folder,
                       const std::vector<std::string>& arguments = {});

// Every file below a folder with its bytes, to tell whether a run touched any.
std::vector<std::pair<std::string, std::string>> folderContents(
    const std::filesystem::path& folder);

}  // namespace bramwick::testing
