#pragma once
// Runs the built program in a folder, with standard input and output
// redirected, and collects what it wrote and how it exited.

#include <filesystem>
#include <string>
#include <vector>

#include "support/child_process.hpp"

namespace bramwick::testing {

using BinaryResult = ChildResult;

BinaryResult runBinary(const std::filesystem::path& folder,
                       const std::vector<std::string>& arguments = {});

// Every file below a folder with its bytes, to tell whether a run touched any.
std::vector<std::pair<std::string, std::string>> folderContents(
    const std::filesystem::path& folder);

}  // namespace bramwick::testing
