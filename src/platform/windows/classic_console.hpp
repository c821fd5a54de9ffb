#pragma once
// A console without virtual-terminal processing (before Windows 10, or with
// it switched off) driven by its classic calls. It takes the ANSI sequences
// that the screen renderer writes and does what a terminal would do with
// them: cursor placing (CSI H), erasing the screen (CSI 2J), the scroll
// region (CSI r) and line feeds that scroll it, colours (CSI m), the cursor
// hidden and shown (CSI ?25 l/h), cursor saving (ESC 7, ESC 8). Other
// sequences are passed over. The screen is the console's window, where it
// stood when the run began.
//
// Line feeds that scroll the region by all its rows or more leave nothing
// of it: its new rows are drawn off screen and written over the old ones at
// the end of the write, a block of rows a call, so it never shows blank.

#include "platform/windows/windows_api.hpp"

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/windows/console_calls.hpp"

namespace bramwick {

class ClassicConsole {
  public:
    explicit ClassicConsole(std::unique_ptr<ConsoleCalls> console);

    void write(std::string_view bytes);
    // After a change of the window's size: the screen is the window as it is now.
    void takeWindow();

  private:
    void handle(char byte);
    void handleEscape(char final);
    void handleSequence(char final);
    void flushRun();
    void holdLineFeed();
    void carryOutLineFeeds();
    bool holdsRow(int row) const;
    void paintHeldRows();
    void lineFeed();
    void scrollRegion();
    void eraseScreen();
    void setGraphics();
    void showCursor(bool shown);
    void placeRealCursor();
    int parameter(std::size_t index, int fallback) const;

    std::unique_ptr<ConsoleCalls> console_;
    SHORT left_ = 0;
    SHORT top_ = 0;
    int columns_ = 80;
    int rows_ = 25;
    int row_ = 0;  // the cursor, from 0 within the window
    int column_ = 0;
    int savedRow_ = 0;
    int savedColumn_ = 0;
    int regionTop_ = 0;  // rows that line feeds scroll, from 0, inclusive
    int regionBottom_ = 24;
    WORD attributes_ = 7;
    // A sequence under way: after ESC, its bytes so far.
    enum class State { Text, Escape, Sequence } state_ = State::Text;
    std::string sequence_;
    std::string run_;    // printable bytes waiting to be written at the cursor
    int heldFeeds_ = 0;  // line feeds at the region's bottom not yet carried out
    // Within a write, the region's rows from heldTop_ on, drawn here first
    // when line feeds took all they showed; empty for none.
    std::vector<CHAR_INFO> heldRows_;
    int heldTop_ = 0;
};

}  // namespace bramwick
