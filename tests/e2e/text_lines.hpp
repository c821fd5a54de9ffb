#pragma once
// How the program ends the lines of text for a reader of standard output
// (--help, --version, --list) and of standard error: as the platform's text
// does.

#include <cstddef>
#include <string>
#include <string_view>

namespace bramwick::testing {

#ifdef _WIN32
inline constexpr std::string_view textLineEnd = "\r\n";
#else
inline constexpr std::string_view textLineEnd = "\n";
#endif

// `lines`, written with LF line ends, as the program prints them; a CR LF
// (the report's) stays as it is.
inline std::string textLines(std::string_view lines) {
    std::string ended;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (lines[i] == '\n' && (i == 0 || lines[i - 1] != '\r')) {
            ended += textLineEnd;
        } else {
            ended += lines[i];
        }
    }
    return ended;
}

}  // namespace bramwick::testing
