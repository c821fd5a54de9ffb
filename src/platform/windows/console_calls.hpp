#pragma once
// The classic calls on a console screen buffer that ClassicConsole makes,
// behind an interface so that a test can stand in for the console.

#include "platform/windows/windows_api.hpp"

#include <span>
#include <string_view>

namespace bramwick {

class ConsoleCalls {
  public:
    virtual ~ConsoleCalls() = default;

    virtual bool screenBufferInfo(CONSOLE_SCREEN_BUFFER_INFO& info) = 0;
    virtual void writeCharacters(std::string_view text, COORD at) = 0;
    virtual void fillCharacter(char byte, DWORD count, COORD at) = 0;
    virtual void fillAttribute(WORD attributes, DWORD count, COORD at) = 0;
    // The rectangle `moved` to `to`, what it leaves behind filled so; no
    // cell outside `clip` changes.
    virtual void scroll(const SMALL_RECT& moved, const SMALL_RECT& clip, COORD to,
                        const CHAR_INFO& fill) = 0;
    // Rows of `size.X` cells each, written over the rectangle `to` at once.
    virtual void writeBlock(std::span<const CHAR_INFO> cells, COORD size, const SMALL_RECT& to) = 0;
    virtual bool cursorInfo(CONSOLE_CURSOR_INFO& cursor) = 0;
    virtual void setCursorInfo(const CONSOLE_CURSOR_INFO& cursor) = 0;
    virtual void setCursorPosition(COORD at) = 0;
    virtual void setTextAttribute(WORD attributes) = 0;
};

// The calls themselves, on a console output handle owned elsewhere.
class ScreenBufferCalls final : public ConsoleCalls {
  public:
    explicit ScreenBufferCalls(HANDLE output) : output_(output) {}

    bool screenBufferInfo(CONSOLE_SCREEN_BUFFER_INFO& info) override;
    void writeCharacters(std::string_view text, COORD at) override;
    void fillCharacter(char byte, DWORD count, COORD at) override;
    void fillAttribute(WORD attributes, DWORD count, COORD at) override;
    void scroll(const SMALL_RECT& moved, const SMALL_RECT& clip, COORD to,
                const CHAR_INFO& fill) override;
    void writeBlock(std::span<const CHAR_INFO> cells, COORD size, const SMALL_RECT& to) override;
    bool cursorInfo(CONSOLE_CURSOR_INFO& cursor) override;
    void setCursorInfo(const CONSOLE_CURSOR_INFO& cursor) override;
    void setCursorPosition(COORD at) override;
    void setTextAttribute(WORD attributes) override;

  private:
    HANDLE output_;
};

}  // namespace bramwick
