/*
 * Finds the committed boards through the source path compiled in, so tests may start in any
 * folder.
 */
#include "e2e/golden_boards.hpp"

#include <fstream>
#include <iterator>

namespace bramwick::testing {

std::filesystem::path boardsFolder() {
    return std::filesystem::path(BRAMWICK_SOURCE_DIR) / "tests/e2e/boards";
}

std::string fileBytes(const std::filesystem::path& file) {
    // A file that cannot be opened reads as empty, without an error.
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::string boardTestName(const ::testing::TestParamInfo<const char*>& info) {
    std::string name = info.param;
    // GoogleTest refuses hyphens in parameter names: "few-names" becomes "fewnames".
    std::erase(name, '-');
    return name;
}

}  // namespace bramwick::testing
