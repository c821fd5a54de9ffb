// How names and paths are shown: control bytes and DEL escaped for both the
// listing and standard error, backslashes doubled for the listing alone, so
// that a listed name is a field that COPY's text format reads back whole; on
// a terminal, the C1 controls 0x80-0x9F escaped as well.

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
    EXPECT_EQ(escaped(c.bytes, Escaping::ControlBytes, Destination::FileOrPipe), c.controlBytes);
    EXPECT_EQ(escaped(c.bytes, Escaping::CopyText, Destination::FileOrPipe), c.copyText);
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

struct AtTheEdge {
    const char* name;
    std::string bytes;
    std::string elsewhere;   // into a file or a pipe
    std::string onTerminal;  // the same for both escapings: no backslash here
};

// Where the C0 and C1 controls begin and end, and the UTF-8 forms of C1,
// which a terminal decodes before it acts on them.
TEST(EscapedBytes, EscapesC1ControlsOnATerminalAlone) {
    const AtTheEdge cases[] = {
        {"last C0 control, then space", "\x1F ", "\\x1F ", "\\x1F "},
        {"tilde, then DEL", "~\x7F", "~\\x7F", "~\\x7F"},
        {"first C1 control", "\x80", "\x80", "\\x80"},
        {"last C1 control", "\x9F", "\x9F", "\\x9F"},
        {"first byte after C1", "\xA0", "\xA0", "\xA0"},
        // CSI J erases the screen below the cursor; C2 alone is no control.
        {"UTF-8 CSI", "A\xC2\x9BJ.ZIP", "A\xC2\x9BJ.ZIP", "A\xC2\\x9BJ.ZIP"},
        {"UTF-8 no-break space and e acute", "\xC2\xA0\xC3\xA9", "\xC2\xA0\xC3\xA9",
         "\xC2\xA0\xC3\xA9"},
        // The DOS character set's letters there are a terminal's controls too.
        {"DOS u umlaut, A umlaut, U umlaut", "M\x81\x8E\x9A", "M\x81\x8E\x9A", "M\\x81\\x8E\\x9A"},
    };
    for (const AtTheEdge& c : cases) {
        SCOPED_TRACE(c.name);
        for (const Escaping escaping : {Escaping::ControlBytes, Escaping::CopyText}) {
            EXPECT_EQ(escaped(c.bytes, escaping, Destination::FileOrPipe), c.elsewhere);
            EXPECT_EQ(escaped(c.bytes, escaping, Destination::Terminal), c.onTerminal);
        }
    }
}

// Every byte, between others, comes back from COPY as itself, and
// nothing that a terminal or a reader of lines acts on is left: no C1 byte
// either where the listing goes to a terminal.
TEST(EscapedBytes, EveryByteReadsBackAsCopyText) {
    for (const Destination destination : {Destination::FileOrPipe, Destination::Terminal}) {
        const bool terminal = destination == Destination::Terminal;
        for (int code = 0; code <= 0xFF; ++code) {
            SCOPED_TRACE((terminal ? "on a terminal, byte " : "byte ") + std::to_string(code));
            const std::string bytes = "A" + std::string(1, static_cast<char>(code)) + "7";
            const std::string shown = escaped(bytes, Escaping::CopyText, destination);

            EXPECT_EQ(copyTextField(shown), std::optional<std::string>(bytes)) << shown;
            for (const char byte : shown) {
                const auto unsignedByte = static_cast<unsigned char>(byte);
                EXPECT_TRUE(unsignedByte >= 0x20 && unsignedByte != 0x7F) << shown;
                EXPECT_FALSE(terminal && unsignedByte >= 0x80 && unsignedByte <= 0x9F) << shown;
            }
            // Standard error's form differs from it in the backslash alone.
            EXPECT_EQ(escaped(bytes, Escaping::ControlBytes, destination),
                      code == '\\' ? bytes : shown);
        }
    }
}

}  // namespace
}  // namespace bramwick::testing
