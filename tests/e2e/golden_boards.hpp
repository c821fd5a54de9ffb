#pragma once
// The small boards committed in tests/e2e/boards, each with the files that a
// run and a listing run of it must give.

#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <string>

namespace bramwick::testing {

// The boards with a callers.log of their own.
inline constexpr std::array<const char*, 5> boardsWithALog{"empty-log", "few-names", "ties",
                                                           "widths", "odd-entries"};

// The folder of the boards in the source tree.
std::filesystem::path boardsFolder();

// A file's bytes as they are.
std::string fileBytes(const std::filesystem::path& file);

// The test's name for a board: its name without the hyphens.
std::string boardTestName(const ::testing::TestParamInfo<const char*>& info);

}  // namespace bramwick::testing
