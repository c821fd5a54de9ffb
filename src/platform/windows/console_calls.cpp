/*
 * Passes each call of the interface on to the Win32 console function for that job, on the one
 * handle given at construction. Positions count cells of the whole screen buffer, not of the
 * window, so a caller adds the window's corner itself. The two queries return whether they worked;
 * the other calls return nothing, and no state is kept between calls.
 */
#include "platform/windows/console_calls.hpp"

namespace bramwick {

bool ScreenBufferCalls::screenBufferInfo(CONSOLE_SCREEN_BUFFER_INFO& info) {
    return ::GetConsoleScreenBufferInfo(output_, &info) != FALSE;
}

void ScreenBufferCalls::writeCharacters(std::string_view text, COORD at) {
    // Only there because the function wants a place for its count of cells written.
    DWORD done = 0;
    ::WriteConsoleOutputCharacterA(output_, text.data(), static_cast<DWORD>(text.size()), at,
                                   &done);
}

void ScreenBufferCalls::fillCharacter(char byte, DWORD count, COORD at) {
    DWORD done = 0;
    ::FillConsoleOutputCharacterA(output_, byte, count, at, &done);
}

void ScreenBufferCalls::fillAttribute(WORD attributes, DWORD count, COORD at) {
    DWORD done = 0;
    ::FillConsoleOutputAttribute(output_, attributes, count, at, &done);
}

void ScreenBufferCalls::scroll(const SMALL_RECT& moved, const SMALL_RECT& clip, COORD to,
                               const CHAR_INFO& fill) {
    ::ScrollConsoleScreenBufferA(output_, &moved, &clip, to, &fill);
}

void ScreenBufferCalls::writeBlock(std::span<const CHAR_INFO> cells, COORD size,
                                   const SMALL_RECT& to) {
    // The function overwrites its rectangle with the cells it really wrote, so it gets a copy and
    // `to` stays const.
    SMALL_RECT written = to;
    ::WriteConsoleOutputA(output_, cells.data(), size, COORD{0, 0}, &written);
}

bool ScreenBufferCalls::cursorInfo(CONSOLE_CURSOR_INFO& cursor) {
    return ::GetConsoleCursorInfo(output_, &cursor) != FALSE;
}

void ScreenBufferCalls::setCursorInfo(const CONSOLE_CURSOR_INFO& cursor) {
    ::SetConsoleCursorInfo(output_, &cursor);
}

void ScreenBufferCalls::setCursorPosition(COORD at) {
    ::SetConsoleCursorPosition(output_, at);
}

void ScreenBufferCalls::setTextAttribute(WORD attributes) {
    ::SetConsoleTextAttribute(output_, attributes);
}

}  // namespace bramwick
