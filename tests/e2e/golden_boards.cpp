/*
 * Locates and reads the committed boards' files, and readies each board-and-width test before its
 * body starts the program.
 */
#include "e2e/golden_boards.hpp"

#include <fstream>
#include <iterator>

namespace bramwick::testing {

std::filesystem::path boardsFolder() {
    return std::filesystem::path(BRAMWICK_SOURCE_DIR) / "tests/e2e/boards";
}

std::string fileBytes(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    // A file that cannot be opened yields an empty string, not an error.
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void GoldenBoardTest::SetUp() {
    const ScanWidth& width = std::get<1>(GetParam());
    if (!BlockEvents::has(width.width)) {
        GTEST_SKIP() << "no " << width.name << " pass in this build on this processor";
    }
    // Kept in the fixture, the cap outlasts SetUp and covers the test's body.
    cap_.emplace("BRAMWICK_SCAN_WIDTH", width.name);
}

std::string boardAtWidthName(const ::testing::TestParamInfo<BoardAtWidth>& info) {
    std::string name(std::get<0>(info.param));
    // GoogleTest allows no hyphens in parameter names: "few-names" becomes "fewnames".
    std::erase(name, '-');
    return name + "_" + std::get<1>(info.param).name;
}

}  // namespace bramwick::testing
