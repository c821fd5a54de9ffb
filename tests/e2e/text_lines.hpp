#pragma once
// How the program ends the lines of text for a reader of standard output
// (--help, --version, --list): as the platform's text does.

#include <string>
#include <string_view>

namespace bramwick::testing {

#ifdef _WIN32
inline constexpr std::string_view textLineEnd = "\r\n";
#else
inline constexpr std::string_view textLineEnd = "\n";
#endif

// `lines`, written with LF line ends, as the program prints them.
inline std::string textLines(std::string_view lines) {
    std::string ended;
    for (const char byte : lines) {
        if (byte == '\n') {
            ended += textLineEnd;
        } else {
            ended += byte;
        }
    }
    return ended;
}

}  // namespace bramwick::testing
