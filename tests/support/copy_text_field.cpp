/*
 * Turns one escaped field back into raw bytes in a single pass from left to right. Plain bytes are
 * copied; after a backslash the next byte picks the octal, hex or letter branch, and the shared
 * position moves past what was used. An empty field gives an empty string, not a null result.
 */
#include "support/copy_text_field.hpp"

#include <cstddef>

namespace bramwick::testing {

namespace {

bool isOctal(char c) {
    return c >= '0' && c <= '7';
}

int hexValue(char c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    return -1;
}

}  // namespace

std::optional<std::string> copyTextField(std::string_view field) {
    // Null only as the whole field; inside a longer one the same pair falls to the default branch
    // and gives N.
    if (field == "\\N") {
        return std::nullopt;
    }
    std::string bytes;
    std::size_t at = 0;
    while (at < field.size()) {
        const char c = field[at++];
        if (c != '\\') {
            bytes += c;
            continue;
        }
        if (at == field.size()) {
            return std::nullopt;
        }
        const char next = field[at++];
        if (isOctal(next)) {
            int value = next - '0';
            // Takes three digits at most: \1012 goes 1, 8, 65, which is the byte A, and the 2 is
            // then copied as plain text.
            for (int more = 0; more < 2 && at < field.size() && isOctal(field[at]); ++more) {
                value = value * 8 + (field[at++] - '0');
            }
            // Three digits can reach 511, so only the low eight bits are kept: \777 gives 255.
            bytes += static_cast<char>(value & 0xFF);
        } else if (next == 'x' && at < field.size() && hexValue(field[at]) >= 0) {
            int value = hexValue(field[at++]);
            if (at < field.size() && hexValue(field[at]) >= 0) {
                value = value * 16 + hexValue(field[at++]);
            }
            bytes += static_cast<char>(value);
        } else {
            switch (next) {
                case 'b':
                    bytes += '\b';
                    break;
                case 'f':
                    bytes += '\f';
                    break;
                case 'n':
                    bytes += '\n';
                    break;
                case 'r':
                    bytes += '\r';
                    break;
                case 't':
                    bytes += '\t';
                    break;
                case 'v':
                    bytes += '\v';
                    break;
                default:
                    // Also reached by \x with no hex digit after it, which gives a plain x.
                    bytes += next;
            }
        }
    }
    return bytes;
}

}  // namespace bramwick::testing
