#pragma once
// The text screen of a run: a model of its cells, cursor and current colours,
// with a scrolling area of every row but the last. Changes reach the real
// terminal through the renderer (a terminal that can place its cursor) or as
// plain bytes on standard output (anything else).

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "platform/refresh_tick.hpp"
#include "platform/terminal.hpp"
#include "run/screen_cells.hpp"

namespace bramwick {

inline constexpr int progressColour = 10;  // light green

class ScreenRenderer;

class Console {
  public:
    // Size from the display at the start (within mostColumns by mostRows),
    // kept for the whole run; rendered when standard output is a terminal
    // that can place its cursor, plain bytes otherwise. Each present() takes
    // `tick`, and dots in between wait for it.
    Console(const Terminal& terminal, RefreshTick& tick);
    ~Console();
    Console(const Console&) = delete;
    Console& operator=(const Console&) = delete;

    void clearScreen();
    void placeCursor(int row, int column);  // counted from 1
    void setForeground(int colour);
    void writeConsole(std::string_view text, bool endLine);
    // Standard output as a DOS console shows it: CR returns to column 1, LF
    // moves to the next row, any other byte is written as by writeConsole.
    void writeStandardOutput(std::string_view bytes);
    // What `count` writes of "." would do, a row at a time.
    void writeDots(std::uint64_t count);
    // Brings the real terminal up to date with the model now.
    void present();
    // The end of the run: cursor shown where the model has it, scroll region reset.
    void restoreTerminal();

    int columns() const { return cells_.columns(); }
    int rows() const { return cells_.rows(); }
    int cursorRow() const { return cursorRow_; }
    // columns() + 1 after a byte in the last column, until the next byte
    // moves to the next row.
    int cursorColumn() const { return cursorColumn_; }
    // The colours that the next byte and the next clear take.
    std::uint8_t foreground() const { return foreground_; }
    std::uint8_t background() const { return background_; }
    const Cell& cell(int row, int column) const { return cells_.cell(row, column); }
    bool rendered() const { return renderer_ != nullptr; }

  private:
    void putByte(char byte);
    void newLine();
    // Full rows of dots from the area's last row on, at least as many as
    // the area holds: the rows that scroll out of it are never drawn.
    void passOverDotRows(std::uint64_t rows);
    void presentIfDue();
    ScreenView view() const {
        return {cells_, cursorRow_, cursorColumn_, foreground_, background_};
    }
    int areaRows() const { return cells_.rows() - 1; }

    StandardStreams& output_;
    Display& display_;
    RefreshTick& refreshTick_;
    ScreenCells cells_;
    int cursorRow_ = 1;
    int cursorColumn_ = 1;
    std::uint8_t foreground_ = 7;
    std::uint8_t background_ = 0;
    std::unique_ptr<ScreenRenderer> renderer_;
    // Not yet on the terminal: a clear and the scrolls after it (rendered),
    // or the bytes themselves (plain).
    bool cleared_ = false;
    Cell clearedAs_;
    int scrolls_ = 0;
    std::string plainBytes_;
};

}  // namespace bramwick
