#pragma once
// Brings a terminal that understands ANSI sequences up to date with the
// Console's model: it keeps a copy of what the terminal shows and sends only
// the difference, so a burst of progress dots costs one write.

#include <cstdint>
#include <string>
#include <vector>

#include "platform/terminal.hpp"
#include "run/console.hpp"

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
    ScreenRenderer(Terminal& terminal, int columns, int rows);

    void present(const Console& screen, const ScreenChanges& changes);
    // Scroll region reset and cursor shown where the model has it; the
    // colours stay as they are.
    void restore(const Console& screen);

  private:
    void setUp();
    void applyClear(const ScreenChanges& changes);
    void applyScrolls(int scrolls);
    void drawChangedCells(const Console& screen);
    void moveCursor(int row, int column);
    void setColours(std::uint8_t foreground, std::uint8_t background);
    Cell& shownCell(int row, int column);

    Terminal& terminal_;
    int columns_;
    int rows_;
    std::vector<Cell> shown_;
    std::string out_;
    bool setUp_ = false;
    // 0 when unknown: after writing into the last column, terminals differ
    // in where they leave the cursor.
    int shownRow_ = 0;
    int shownColumn_ = 0;
    bool coloursKnown_ = false;
    std::uint8_t shownForeground_ = 7;
    std::uint8_t shownBackground_ = 0;
};

}  // namespace bramwick
