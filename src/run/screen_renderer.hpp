#pragma once
// Brings a terminal that understands ANSI sequences up to date with the
// model of the screen, read through a ScreenView: it keeps a copy of what the
// terminal shows and sends only the difference, so a burst of progress dots
// costs one write.
//
// The model keeps the size the terminal had at the start. A terminal that was
// resized, or given back for a stop and taken again, is drawn afresh: the
// model at its top left, or, on a terminal with fewer rows, the rows up to
// the cursor's above a blank last row, in a scrolling area of its own.

#include <cstdint>
#include <string>
#include <vector>

#include "platform/display.hpp"
#include "platform/standard_streams.hpp"
#include "run/screen_cells.hpp"

namespace bramwick {

// What happened to the model since the last present(), beyond its cells.
struct ScreenChanges {
    bool cleared = false;
    std::uint8_t clearForeground = 7;
    std::uint8_t clearBackground = 0;
    int scrolls = 0;  // of the scrolling area, after the clear if there was one
};

class ScreenRenderer {
  public:
    // Bytes to `output`, for a model of `columns` by `rows`.
    ScreenRenderer(StandardStreams& output, Display& display, int columns, int rows);

    void present(const ScreenView& screen, const ScreenChanges& changes);
    // Scroll region reset and cursor shown where the model has it; the
    // colours stay as they are.
    void restore(const ScreenView& screen);

  private:
    void takeTerminalSize();
    bool differsFromShown(const ScreenView& screen) const;
    void setUp();
    void erase(std::uint8_t foreground, std::uint8_t background);
    void applyScrolls(int scrolls);
    void drawChangedCells(const ScreenView& screen);
    void placeCursor(const ScreenView& screen);
    void moveCursor(int row, int column);
    void setColours(std::uint8_t foreground, std::uint8_t background);
    // How many of the model's rows the terminal shows, and how many of them
    // lie above its first row.
    int modelRowsShown() const;
    int viewTop(const ScreenView& screen) const;
    // Line feeds scroll the terminal just as the model scrolls.
    bool scrollsAlike() const;
    Cell& shownCell(int row, int column);
    const Cell& shownCell(int row, int column) const;

    StandardStreams& output_;
    Display& display_;
    int columns_;  // the model's size
    int rows_;
    int shownColumns_;  // the terminal's
    int shownRows_;
    std::vector<Cell> shown_;
    std::string out_;
    bool setUp_ = false;
    bool restored_ = false;  // the run is over: nothing more is drawn
    // 0 when unknown: after writing into the last column, terminals differ
    // in where they leave the cursor.
    int shownRow_ = 0;
    int shownColumn_ = 0;
    bool coloursKnown_ = false;
    std::uint8_t shownForeground_ = 7;
    std::uint8_t shownBackground_ = 0;
};

}  // namespace bramwick
