#pragma once
// The ten rows that both bulletins list, computed once from the ranking: the
// names as listed (an empty one reads "No File Name", one shorter than 8 bytes
// gets a space) and their counts. A row beyond the tally's names lists as an
// empty name with count 0.

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "analysis/download_tally.hpp"
#include "textio/output_file.hpp"

namespace bramwick {

struct TopTenRow {
    std::string fileName;  // as listed
    std::uint64_t count = 0;
};

class TopTen {
  public:
    static constexpr std::size_t rowCount = 10;

    // `ranked` holds the tally's first entries in ranked order (rankTop).
    explicit TopTen(std::span<const TallyEntry> ranked);

    std::span<const TopTenRow, rowCount> rows() const { return rows_; }

  private:
    std::array<TopTenRow, rowCount> rows_;
};

// The ten rows, the same bytes in both bulletins, each 20 spaces, the name,
// the spaces to the next print zone, 10 spaces and the count.
void writeTopTenRows(OutputFile& output, const TopTen& topTen);

}  // namespace bramwick
