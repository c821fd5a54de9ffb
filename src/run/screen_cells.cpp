/*
 * Stores the screen row by row in one vector; scrolling rewrites a single row and shifts areaTop_,
 * through which rowStart() finds every later read.
 */
#include "run/screen_cells.hpp"

#include <algorithm>
#include <stdexcept>

namespace bramwick {

ScreenCells::ScreenCells(int columns, int rows)
    : columns_(columns),
      rows_(rows),
      cells_(static_cast<std::size_t>(columns) * static_cast<std::size_t>(rows)) {}

const Cell& ScreenCells::cell(int row, int column) const {
    if (row < 1 || row > rows_ || column < 1 || column > columns_) {
        throw std::out_of_range("ScreenCells::cell");
    }
    return cells_[rowStart(row) + static_cast<std::size_t>(column - 1)];
}

void ScreenCells::fill(const Cell& blank) {
    std::fill(cells_.begin(), cells_.end(), blank);
    areaTop_ = 0;
}

void ScreenCells::scrollArea(const Cell& blank) {
    const auto top = cells_.begin() + static_cast<std::ptrdiff_t>(rowStart(1));
    std::fill(top, top + columns_, blank);
    // With 25 rows and areaTop_ at 23, stored row 23 was just blanked; the start wraps to 0 and
    // rowStart(24) finds it at the bottom.
    areaTop_ = areaTop_ + 1 < areaRows() ? areaTop_ + 1 : 0;
}

void ScreenCells::fillAreaScrolled(const Cell& cell, std::uint64_t scrolls) {
    const auto area = static_cast<std::uint64_t>(areaRows());
    std::fill_n(cells_.begin(), area * static_cast<std::uint64_t>(columns_), cell);
    // Needs two rows or more, as area is the divisor.
    areaTop_ = static_cast<int>((static_cast<std::uint64_t>(areaTop_) + scrolls) % area);
}

}  // namespace bramwick
