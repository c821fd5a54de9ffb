// How names and paths are shown: control bytes and DEL escaped for both the
// listing and standard error, backslashes doubled for the listing alone, so
// that a listed name is a field that COPY's text format reads back whole.

#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string>

#include "run/escaped_bytes.hpp"
#include "support/copy_text_field.hpp"

namespace bramwick::testing {
namespace {

struct Shown {
    const char* name;
    std::string bytes;
    std::string controlBytes;  // as on standard error
    std::string copyText;      // as in the listing
};

void PrintTo(const Shown& c, std::ostream* out) {
    *out << c.name;
}

class EscapedBytesTest : public ::testing::TestWithParam<Shown> {};

TEST_P(EscapedBytesTest, ShowsEachByteAsItsEscaping) {
    const Shown& c = GetParam();
    EXPECT_EQ(escaped(c.bytes, Escaping::ControlBytes), c.controlBytes);
    EXPECT_EQ(escaped(c.bytes, Escaping::CopyText), c.copyText);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, EscapedBytesTest,
    ::testing::Values(
        Shown{"Empty", "", "", ""},
        Shown{"Plain", "GAME.ZIP a b,c~", "GAME.ZIP a b,c~", "GAME.ZIP a b,c~"},
        // The bytes of the DOS character set above 0x7F are the board's own.
        Shown{"HighBytes", "\x80\xE9T\xC9\xFF", "\x80\xE9T\xC9\xFF", "\x80\xE9T\xC9\xFF"},
        Shown{"ForgedLine", "EVIL\n1\t999\tFAKE.ZIP\r", "EVIL\\n1\\t999\\tFAKE.ZIP\\r",
              "EVIL\\n1\\t999\\tFAKE.ZIP\\r"},
        Shown{"TerminalControls", "\x1B]0;owned\x07\x1B[2J", "\\x1B]0;owned\\x07\\x1B[2J",
              "\\x1B]0;owned\\x07\\x1B[2J"},
        // No names of COPY's own for these: the hex form alone.
        Shown{"OtherControls", std::string("\0\x01\x08\x0B\x0C\x1A\x1F\x7F", 8),
              "\\x00\\x01\\x08\\x0B\\x0C\\x1A\\x1F\\x7F",
              "\\x00\\x01\\x08\\x0B\\x0C\\x1A\\x1F\\x7F"},
        // COPY reads two hex digits at most: a digit after an escape stays a digit.
        Shown{"HexDigitAfterAnEscape",
              "\x1B"
              "1B",
              "\\x1B1B", "\\x1B1B"},
        Shown{"DosPath", "C:\\BBS\\LOGS\\", "C:\\BBS\\LOGS\\", "C:\\\\BBS\\\\LOGS\\\\"},
        // COPY's null marker and end of data, and what looks like an escape.
        Shown{"NullMarker", "\\N", "\\N", "\\\\N"}, Shown{"EndOfData", "\\.", "\\.", "\\\\."},
        Shown{"EscapeLookalike", "\\x1B\\t", "\\x1B\\t", "\\\\x1B\\\\t"},
        Shown{"BackslashBeforeAControl", "A\\\x1B", "A\\\\x1B", "A\\\\\\x1B"}),
    [](const auto& info) { return std::string(info.param.name); });

// Every byte, between others, comes back from COPY as itself, and
// nothing that a terminal or a reader of lines acts on is left.
TEST(EscapedBytes, EveryByteReadsBackAsCopyText) {
    for (int code = 0; code <= 0xFF; ++code) {
        SCOPED_TRACE("byte " + std::to_string(code));
        const std::string bytes = "A" + std::string(1, static_cast<char>(code)) + "7";
        const std::string shown = escaped(bytes, Escaping::CopyText);

        EXPECT_EQ(copyTextField(shown), std::optional<std::string>(bytes)) << shown;
        for (const char byte : shown) {
            const auto unsignedByte = static_cast<unsigned char>(byte);
            EXPECT_TRUE(unsignedByte >= 0x20 && unsignedByte != 0x7F) << shown;
        }
        // Standard error's form differs from it in the backslash alone.
        EXPECT_EQ(escaped(bytes, Escaping::ControlBytes), code == '\\' ? bytes : shown);
    }
}

}  // namespace
}  // namespace bramwick::testing
