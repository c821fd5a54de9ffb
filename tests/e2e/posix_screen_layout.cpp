/*
 * Models the rows and cursor a terminal should show, from the text written alone. Writes extend
 * the last entry of lines_, the cursor's line, and lines that scroll off stay there. screen() cuts
 * the visible tail from it, and shownOn() fits that to another terminal size.
 */
#include "e2e/screen_layout.hpp"

#include <algorithm>

namespace bramwick::testing {

void ScreenLayout::write(std::string_view text) {
    for (const char byte : text) {
        // A full line wraps only when another byte follows: at 80 columns, 80 dots fill one line
        // and the 81st opens the next.
        if (static_cast<int>(lines_.back().size()) == columns_) {
            lines_.emplace_back();
        }
        lines_.back() += byte;
    }
}

ScreenLayout ScreenLayout::afterScan(int columns, int rows, int dots) {
    ScreenLayout layout(columns, rows);
    layout.write("Processing Callers.log");
    layout.lineEnd();
    layout.write(std::string(static_cast<std::size_t>(dots), '.'));
    return layout;
}

void ScreenLayout::reportAndPrompt(std::string_view report) {
    lineEnd();
    write(report);
    lineEnd();
    lineEnd();
    write("Hit any key to return to system");
}

std::vector<std::string> ScreenLayout::screen() const {
    const auto shownLines = std::min<std::size_t>(lines_.size(), areaRows());
    std::vector<std::string> rows(lines_.end() - static_cast<std::ptrdiff_t>(shownLines),
                                  lines_.end());
    // A line wrapped just after a blank leaves that blank at a row's end.
    for (std::string& row : rows) {
        // For a row of blanks, npos + 1 wraps to 0, so the whole row is erased.
        row.erase(row.find_last_not_of(' ') + 1);
    }
    rows.resize(static_cast<std::size_t>(rows_));
    return rows;
}

int ScreenLayout::cursorRow() const {
    return std::min(static_cast<int>(lines_.size()), areaRows());
}

int ScreenLayout::cursorColumn() const {
    return std::min(static_cast<int>(lines_.back().size()) + 1, columns_);
}

std::vector<std::string> ScreenLayout::shownOn(int columns, int rows) const {
    const std::vector<std::string> whole = screen();
    // On fewer rows the last one is kept blank, as the whole screen's is.
    const int rowsWithText = rows >= rows_ ? rows_ : std::max(rows - 1, 1);
    // Keeps the cursor's row in view: 25 rows shown on 12 with the cursor on row 24 give top 13,
    // so rows 14 to 24 appear.
    const int top = rows >= rows_ ? 0 : std::max(0, cursorRow() - rowsWithText);
    std::vector<std::string> shown;
    for (int row = 1; row <= rows; ++row) {
        const int wholeRow = row + top;
        std::string text = row <= rowsWithText ? whole[wholeRow - 1] : "";
        shown.push_back(text.substr(0, static_cast<std::size_t>(columns)));
    }
    return shown;
}

}  // namespace bramwick::testing
