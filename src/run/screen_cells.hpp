#pragma once
// The cells of the run's text screen, which the Console writes and the
// renderer reads: every row but the last is the scrolling area, kept as a
// ring, so that a scroll moves where the area starts instead of its cells
// and a million dots do not move the whole area each row.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace bramwick {

// The largest screen the model keeps, whatever size a terminal reports: a
// terminal beyond it shows the model at its top left and nothing further.
inline constexpr int mostColumns = 1024;
inline constexpr int mostRows = 1024;

struct Cell {
    char byte = ' ';
    std::uint8_t foreground = 7;
    std::uint8_t background = 0;
};

class ScreenCells {
  public:
    ScreenCells(int columns, int rows);

    int columns() const { return columns_; }
    int rows() const { return rows_; }
    // Counted from 1; std::out_of_range outside the screen.
    const Cell& cell(int row, int column) const;
    // The same unchecked, for writing; the cells of a row follow each other.
    Cell& at(int row, int column) {
        return cells_[rowStart(row) + static_cast<std::size_t>(column - 1)];
    }

    // Every cell `blank`, the area's rows in their first order again.
    void fill(const Cell& blank);
    // The area moves up one row; the last row of the screen stays as it is.
    // Its top row, blanked, comes back as its bottom row.
    void scrollArea(const Cell& blank);
    // What `scrolls` scrolls of the area, each bringing in a row of `cell`,
    // leave when they are as many as its rows or more: every row of the area
    // `cell`, the ring turned on.
    void fillAreaScrolled(const Cell& cell, std::uint64_t scrolls);

  private:
    int areaRows() const { return rows_ - 1; }
    // Where row `row` (counted from 1) begins in cells_. The last row is
    // outside the ring and keeps its place.
    std::size_t rowStart(int row) const {
        int stored = row - 1;
        if (row <= areaRows()) {
            stored += areaTop_;
            if (stored >= areaRows()) {
                stored -= areaRows();
            }
        }
        return static_cast<std::size_t>(stored) * static_cast<std::size_t>(columns_);
    }

    int columns_;
    int rows_;
    std::vector<Cell> cells_;
    int areaTop_ = 0;
};

// What the renderer reads of the screen: its cells, where the cursor stands,
// and the colours that the next byte takes, which the terminal keeps for
// what it shows after the run.
struct ScreenView {
    const ScreenCells& cells;
    int cursorRow;
    // cells.columns() + 1 after a byte in the last column, until the next
    // byte moves to the next row.
    int cursorColumn;
    std::uint8_t foreground;
    std::uint8_t background;
};

}  // namespace bramwick
