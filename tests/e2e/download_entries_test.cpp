// The shapes of a download entry that the README and the manual show, each
// the one line of a caller log: the name that a listing gives for it, or
// none, and what -v counts of it.

#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string>

#include "e2e/binary_run.hpp"
#include "e2e/text_lines.hpp"
#include "support/temp_folder.hpp"

namespace bramwick::testing {
namespace {

struct Shape {
    const char* name;
    std::string entry;                   // as the board writes the line, without its indent
    std::optional<std::string> counted;  // the name; none for an entry without one
    bool isEntry = true;
};

void PrintTo(const Shape& c, std::ostream* out) {
    *out << c.name;
}

class DownloadEntryTest : public ::testing::TestWithParam<Shape> {};

TEST_P(DownloadEntryTest, GivesTheNameThatTheCutsLeave) {
    const Shape& c = GetParam();
    TempFolder board;
    board.write("bramwick.cfg", "\r\n\r\nTOPTEN.ANS\r\nTOPTEN.TXT\r\n\r\nTitle\r\n\r\n");
    board.write("callers.log", "*** Ines Brandt on at 08:02:56 01-01-1994\r\n    " + c.entry +
                                   "\r\n    Logoff at 08:21:00\r\n");

    const BinaryResult result = runBinary(board.path(), {"--list", "-v"});

    EXPECT_EQ(result.exitStatus, 0);
    EXPECT_EQ(result.standardOutput, c.counted ? textLines("1\t1\t" + *c.counted + "\n") : "");
    std::string line = "bramwick: ";
    if (!c.isEntry) {
        line += "0 download entries, 0 without a file name, 0 different names; listed 0 rows\n";
    } else if (c.counted) {
        line += "1 download entry, 0 without a file name, 1 different name; listed 1 row\n";
    } else {
        line +=
            "1 download entry, 1 without a file name (see DOWNLOAD ENTRIES in the manual), 0 "
            "different names; listed 0 rows\n";
    }
    EXPECT_EQ(result.standardError, textLines(line));
}

INSTANTIATE_TEST_SUITE_P(
    Shapes, DownloadEntryTest,
    ::testing::Values(
        Shape{"TheBoardsOwn", "Downloaded    D:\\UP\\GAME.ZIP at 08:13:02", "GAME.ZIP"},
        Shape{"Parenthesis", "Downloaded    D:\\UP\\GAME.ZIP(123) at 08:13:02", "GAME.ZIP"},
        Shape{"OneSpace", "Downloaded D:\\UP\\GAME.ZIP at 08:13:02", "GAME.ZIP"},
        Shape{"NoTime", "Downloaded    C:\\BBS\\FILES\\GAMES\\ORBIT.ZIP", "GAM"},
        // The listing doubles the backslash of the name UP\.
        Shape{"AFolder", "Downloaded    D:\\UP\\ at 08:13:02", "UP\\\\"},
        Shape{"NoSeconds", "Downloaded    D:\\UP\\GAME.ZIP at 08:13", "GAME."},
        Shape{"NoTimeAndAShortPath", "Downloaded    D:\\UP\\GAME.ZIP", std::nullopt},
        Shape{"NoFolder", "Downloaded    GAME.ZIP at 08:13:02", std::nullopt},
        Shape{"Slashes", "Downloaded    D:/UP/GAME.ZIP at 08:13:02", std::nullopt},
        Shape{"Comma", "Downloaded    D:\\UP\\GAME.ZIP, 12k at 08:13:02", std::nullopt},
        Shape{"LowerCase", "downloaded    D:\\UP\\GAME.ZIP at 08:13:02", std::nullopt, false}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace bramwick::testing
