// A folder line of bramwick.cfg without its closing separator, on the built
// program: the names are joined to it as they stand, and where it names a
// folder that is there, a line on standard error after the run says which
// line, the folder and what the run read or wrote beside it. The exit
// status stays the run's; a slip that the failure line tells of already is
// not told twice.

#include <gtest/gtest.h>

#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include "e2e/binary_run.hpp"
#include "e2e/text_lines.hpp"
#include "support/temp_folder.hpp"

namespace bramwick::testing {
namespace {

constexpr const char* download = "    Downloaded    D:\\UP\\GAME.ZIP at 08:13:02\r\n";

std::string settings(const std::string& logFolder, const std::string& bulletinFolder,
                     const std::string& ansi = "TOPTEN.ANS",
                     const std::string& plain = "TOPTEN.TXT") {
    return logFolder + "\r\n" + bulletinFolder + "\r\n" + ansi + "\r\n" + plain +
           "\r\n\r\nTitle\r\n\r\n";
}

struct Slip {
    const char* name;
    std::string settings;
    std::vector<std::string> arguments;
    // Standard error, with {name} for the completed path of the board's
    // entry `name`.
    std::string errors;
    int exitStatus = 0;
    // The board's files that the run writes, and those it must not.
    std::vector<std::string> written;
    std::vector<std::string> untouched;
};

void PrintTo(const Slip& c, std::ostream* out) {
    *out << c.name;
}

// The board's entry as the program completes its path.
std::string completed(const TempFolder& board, const std::string& entry) {
    return (std::filesystem::canonical(board.path()) /
            std::filesystem::path(entry).make_preferred())
        .string();
}

// `text` with every {entry} replaced by the completed path of that entry.
std::string withPaths(std::string text, const TempFolder& board) {
    for (std::size_t open = text.find('{'); open != std::string::npos; open = text.find('{')) {
        const std::size_t close = text.find('}', open);
        text.replace(open, close + 1 - open,
                     completed(board, text.substr(open + 1, close - open - 1)));
    }
    return text;
}

constexpr const char* oldBulletin = "an earlier bulletin\r\n";

std::string line1(const std::string& done) {
    return "bramwick: line 1 of bramwick.cfg names the folder {LOGS} without its closing \\ or "
           "/: " +
           done + ", beside it, not in it\n";
}
std::string line2(const std::string& done) {
    return "bramwick: line 2 of bramwick.cfg names the folder {BULL} without its closing \\ or "
           "/: " +
           done + ", beside it, not in it\n";
}

class FolderSeparatorTest : public ::testing::TestWithParam<Slip> {};

TEST_P(FolderSeparatorTest, TellsOfAFolderRunIntoItsFileNames) {
    const Slip& c = GetParam();
    TempFolder board;
    board.write("bramwick.cfg", c.settings);
    board.write("LOGS/callers.log", download);
    board.write("LOGScallers.log", download);
    board.write("BULL/TOPTEN.ANS", oldBulletin);
    board.write("BULL/TOPTEN.TXT", oldBulletin);

    const BinaryResult result = runBinary(board.path(), c.arguments);

    EXPECT_EQ(result.standardError, textLines(withPaths(c.errors, board)));
    EXPECT_EQ(result.exitStatus, c.exitStatus);
    for (const std::string& file : c.written) {
        EXPECT_TRUE(std::filesystem::exists(board.path() / file)) << file;
        EXPECT_NE(board.read(file), oldBulletin) << file;
    }
    for (const std::string& file : c.untouched) {
        EXPECT_EQ(board.read(file), oldBulletin) << file;
    }
}

const std::string wroteBeside = "wrote {BULLTOPTEN.ANS} and {BULLTOPTEN.TXT}";
const std::vector<std::string> oldOnes = {"BULL/TOPTEN.ANS", "BULL/TOPTEN.TXT"};

INSTANTIATE_TEST_SUITE_P(
    Boards, FolderSeparatorTest,
    ::testing::Values(
        Slip{"BulletinFolder",
             settings("LOGS\\", "BULL"),
             {},
             line2(wroteBeside),
             0,
             {"BULLTOPTEN.ANS", "BULLTOPTEN.TXT"},
             oldOnes},
        Slip{"LogFolder",
             settings("LOGS", "BULL\\"),
             {},
             line1("read {LOGScallers.log}"),
             0,
             {"BULL/TOPTEN.ANS", "BULL/TOPTEN.TXT"},
             {}},
        Slip{"BothFolders",
             settings("LOGS", "BULL"),
             {},
             line1("read {LOGScallers.log}") + line2(wroteBeside),
             0,
             {"BULLTOPTEN.ANS", "BULLTOPTEN.TXT"},
             oldOnes},
        // Letter case is ignored where a folder is found, as in its paths.
        Slip{"BulletinFolderInOtherLetters",
             settings("LOGS\\", "bull"),
             {},
             "bramwick: line 2 of bramwick.cfg names the folder {bull} without its closing \\ or "
             "/: wrote {bullTOPTEN.ANS} and {bullTOPTEN.TXT}, beside it, not in it\n",
             0,
             {"bullTOPTEN.ANS", "bullTOPTEN.TXT"},
             oldOnes},
        // Under -v the line comes first, then what the run did.
        Slip{"WithVerbose",
             settings("LOGS\\", "BULL"),
             {"-v"},
             line2(wroteBeside) +
                 "bramwick: 1 download entry, 0 without a file name, 1 different name; " +
                 wroteBeside + "\n",
             0,
             {"BULLTOPTEN.ANS", "BULLTOPTEN.TXT"},
             oldOnes},
        // A listing writes no bulletin: the log's folder alone can have slipped.
        Slip{"ListingReadsTheLogAlone",
             settings("LOGS", "BULL"),
             {"--list"},
             line1("read {LOGScallers.log}"),
             0,
             {},
             oldOnes},
        // No such folder: a value that was meant to begin the names.
        Slip{"NoSuchFolder",
             settings("LOGS\\", "BULL\\TOP", "TEN.ANS", "TEN.TXT"),
             {},
             "",
             0,
             {"BULL/TOPTEN.ANS", "BULL/TOPTEN.TXT"},
             {}},
        Slip{"Separators",
             settings("LOGS/", "BULL\\"),
             {},
             "",
             0,
             {"BULL/TOPTEN.ANS", "BULL/TOPTEN.TXT"},
             {}},
        // The plain bulletin cannot be opened: its failure line tells of the
        // slip, the ANSI one written beside the folder or not.
        Slip{"TheFailureLineTellsOfIt",
             settings("LOGS\\", "BULL", "TOPTEN.ANS", "TOP+TEN.TXT"),
             {"-v"},
             "bramwick: {BULLTOP+TEN.TXT}: Bad file name (line 2 of bramwick.cfg names a folder "
             "and needs its closing \\ or /)\n",
             64,
             {"BULLTOPTEN.ANS"},
             oldOnes},
        // A failure after the log was read: its line first, then the slip.
        Slip{"AfterAFailure",
             settings("LOGS", "BULL\\", "TOP+TEN.ANS"),
             {},
             "bramwick: {BULL/TOP+TEN.ANS}: Bad file name\n" + line1("read {LOGScallers.log}"),
             64,
             {},
             oldOnes}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace bramwick::testing
