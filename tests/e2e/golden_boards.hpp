#pragma once
// The small boards committed in tests/e2e/boards, each with the files that a
// run and a listing run of it must give, at every width of the scan's block
// pass.

#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>

#include "support/scan_widths.hpp"
#include "support/scoped_variable.hpp"

namespace bramwick::testing {

// The boards with a callers.log of their own.
inline constexpr std::array<std::string_view, 5> boardsWithALog{"empty-log", "few-names", "ties",
                                                                "widths", "odd-entries"};

// The folder of the boards in the source tree.
std::filesystem::path boardsFolder();

// A file's bytes as they are.
std::string fileBytes(const std::filesystem::path& file);

using BoardAtWidth = std::tuple<std::string_view, ScanWidth>;

// The runs of a test of a board, with their scan capped at a width by
// BRAMWICK_SCAN_WIDTH: the same bytes must come out at each. A width that this
// build or this processor does not have is skipped, and says so.
class GoldenBoardTest : public ::testing::TestWithParam<BoardAtWidth> {
  protected:
    void SetUp() override;
    static std::filesystem::path boardFolder() { return boardsFolder() / std::get<0>(GetParam()); }

  private:
    std::optional<ScopedVariable> cap_;
};

// Each of `boards` at each width.
template <typename Boards>
auto atEachWidth(const Boards& boards) {
    return ::testing::Combine(::testing::ValuesIn(boards), ::testing::ValuesIn(scanWidths));
}

// The test's name for a board at a width: its name without the hyphens, and
// the width's.
std::string boardAtWidthName(const ::testing::TestParamInfo<BoardAtWidth>& info);

}  // namespace bramwick::testing
