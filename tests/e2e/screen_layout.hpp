#pragma once
// The screen that a run should leave, worked out the way a person reads it:
// lines of text written one after the other, wrapped at the screen's width,
// in a scrolling area of every row but the last. The tmux tests compare the
// pane with it.

#include <string>
#include <string_view>
#include <vector>

namespace bramwick::testing {

class ScreenLayout {
  public:
    ScreenLayout(int columns, int rows) : columns_(columns), rows_(rows), lines_(1) {}

    // A full line moves on only when another byte follows it.
    void write(std::string_view text);
    void lineEnd() { lines_.emplace_back(); }

    // The run's text up to the scan: the progress text and `dots` dots.
    static ScreenLayout afterScan(int columns, int rows, int dots);
    // The report of `report` on the line after the cursor's, an empty line
    // and the key prompt.
    void reportAndPrompt(std::string_view report);

    // The terminal given back at the run's end, its scroll region reset: the
    // lines written after it take the last row too and scroll the whole
    // screen (one line end at least must follow for the screen to be right).
    void giveBack() { givenBack_ = true; }

    // Every row of the screen without trailing blanks: the lines that have
    // not scrolled off the area, then blank rows, the last row blank.
    std::vector<std::string> screen() const;
    // The cursor's row (counted from 1) and column (the column after the
    // last byte of its line, at most the screen's width).
    int cursorRow() const;
    int cursorColumn() const;

    // The same screen on a terminal of another size, as the program shows it
    // there: at the top left, or on fewer rows, the rows up to the cursor's
    // and a blank last row.
    std::vector<std::string> shownOn(int columns, int rows) const;

  private:
    int areaRows() const { return givenBack_ ? rows_ : rows_ - 1; }

    int columns_;
    int rows_;
    std::vector<std::string> lines_;
    bool givenBack_ = false;
};

}  // namespace bramwick::testing
