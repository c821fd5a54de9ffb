#pragma once
// Standard output and standard error before there is a platform: for what
// the process says when it cannot start, written with the system's own
// calls and nothing allocated.

#include <string_view>

namespace bramwick {

// Every byte, or as many as the stream takes: nobody is left to tell.
void writeStartUpOutput(std::string_view bytes) noexcept;
// `line` and the platform's line end of text, as the other lines there end.
void writeStartUpErrorLine(std::string_view line) noexcept;

}  // namespace bramwick
