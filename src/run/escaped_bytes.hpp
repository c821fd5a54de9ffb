#pragma once
// Names and paths shown so that no byte of theirs acts on a terminal or breaks
// a line of fields: a control byte (0x00-0x1F) or DEL becomes \t, \n, \r or
// \xHH (two upper-case hex digits), and so, on a terminal, does a C1 control
// (0x80-0x9F); every other byte stands as it is. The listing also doubles the
// backslash, which makes a name a field of PostgreSQL's COPY text format; a
// path on standard error keeps its backslashes, as DOS paths are full of them.

#include <array>
#include <cstddef>
#include <string>
#include <string_view>

namespace bramwick {

enum class Escaping {
    ControlBytes,  // a path on standard error, for the operator to read
    CopyText,      // a name in the listing, for a program to read
};

// Where the bytes go. 0x80-0x9F are letters of the DOS character set, which
// a file or a pipe gets as they are (a database loads them); a terminal may
// take them for C1 controls, 0x9B for CSI. Escaped byte by byte, their UTF-8
// forms C2 80 to C2 9F are escaped too: C2 stays, the second byte does not.
enum class Destination {
    FileOrPipe,
    Terminal,
};

// Room for the longest escape, "\xHH".
using EscapeRoom = std::array<char, 4>;

// How `byte` is shown: a view of `room`, or empty where it stands as itself.
std::string_view escapeOf(char byte, Escaping escaping, Destination destination, EscapeRoom& room);

// Hands `out` the pieces of `bytes` as shown, in their order: runs of bytes
// that stand as they are (perhaps empty), and escapes. Allocates nothing.
template <typename Out>
void writeEscaped(std::string_view bytes, Escaping escaping, Destination destination, Out&& out) {
    EscapeRoom room{};
    std::size_t plain = 0;
    for (std::size_t at = 0; at < bytes.size(); ++at) {
        const std::string_view escape = escapeOf(bytes[at], escaping, destination, room);
        if (!escape.empty()) {
            out(bytes.substr(plain, at - plain));
            out(escape);
            plain = at + 1;
        }
    }
    out(bytes.substr(plain));
}

// `bytes` as shown, in one string.
std::string escaped(std::string_view bytes, Escaping escaping, Destination destination);

}  // namespace bramwick
