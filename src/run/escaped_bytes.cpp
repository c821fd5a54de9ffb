#include "run/escaped_bytes.hpp"

namespace bramwick {

namespace {

// The letter after the backslash where COPY's text format has one of its own.
char copyName(char byte) {
    switch (byte) {
        case '\\':
            return '\\';
        case '\t':
            return 't';
        case '\n':
            return 'n';
        case '\r':
            return 'r';
        default:
            return '\0';
    }
}

}  // namespace

std::string_view escapeOf(char byte, Escaping escaping, Destination destination, EscapeRoom& room) {
    const auto code = static_cast<unsigned char>(byte);
    const bool c1 = code >= 0x80 && code <= 0x9F;
    const bool control =
        code < 0x20 || code == 0x7F || (c1 && destination == Destination::Terminal);
    if (!control && (byte != '\\' || escaping != Escaping::CopyText)) {
        return {};
    }
    room[0] = '\\';
    if (const char name = copyName(byte); name != '\0') {
        room[1] = name;
        return {room.data(), 2};
    }
    // Always two digits: COPY reads no more than two, so a digit after the
    // escape stays a byte of its own.
    constexpr std::string_view digits = "0123456789ABCDEF";
    room[1] = 'x';
    room[2] = digits[code >> 4];
    room[3] = digits[code & 0xF];
    return {room.data(), 4};
}

std::string escaped(std::string_view bytes, Escaping escaping, Destination destination) {
    std::string shown;
    writeEscaped(bytes, escaping, destination,
                 [&shown](std::string_view piece) { shown += piece; });
    return shown;
}

}  // namespace bramwick
