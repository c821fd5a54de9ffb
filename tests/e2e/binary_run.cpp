/*
 * Starts the program under test as a child process and takes snapshots of folders, so that a test
 * can compare what a folder held before and after a run.
 */
#include "e2e/binary_run.hpp"

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iterator>

namespace bramwick::testing {

std::filesystem::path programPath() {
    if (const char* copy = std::getenv("BRAMWICK_PROGRAM")) {
        return copy;
    }
    // In the system's own form: a cross build names the program as its build host does.
    return std::filesystem::absolute(BRAMWICK_BINARY).make_preferred();
}

BinaryResult runBinary(const std::filesystem::path& folder,
                       const std::vector<std::string>& arguments) {
    std::vector<std::string> argv{programPath().string()};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    return runChild(argv, {.folder = folder});
}

std::vector<std::pair<std::string, std::string>> folderContents(
    const std::filesystem::path& folder) {
    std::vector<std::pair<std::string, std::string>> contents;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
        std::string bytes;
        // A folder is listed too, with empty bytes, so a new empty folder also shows up.
        if (entry.is_regular_file()) {
            std::ifstream in(entry.path(), std::ios::binary);
            bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        }
        contents.emplace_back(std::filesystem::relative(entry.path(), folder).string(), bytes);
    }
    // Directory iteration has no fixed order, so two equal folders compare equal only once sorted.
    std::sort(contents.begin(), contents.end());
    return contents;
}

}  // namespace bramwick::testing
