// Caller logs by their line ends. One whose lines end in LF alone would be
// read as a few long fields, whose names carry callers' names and times, so
// a run and a listing refuse it before a bulletin is touched; one of CR LF
// with stray LFs is read as DOS text.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "e2e/binary_run.hpp"
#include "e2e/text_lines.hpp"
#include "support/temp_folder.hpp"

namespace bramwick::testing {
namespace {

std::string settings(const std::string& logDirectory) {
    return logDirectory + "\r\n\r\nTOPTEN.ANS\r\nTOPTEN.TXT\r\n\r\nTitle\r\n\r\n";
}

constexpr const char* progress = "Processing Callers.log\r\n";
constexpr const char* oldBulletin = "an earlier bulletin\r\n";
constexpr const char* refusal =
    "\r\nInput past end of file in module BRAMWICK at address 0006:0004\r\n";

// Both downloads fall in one field, which a scan would give a dot.
const std::string lineFeedLog =
    "*** Marvin Kettle on at 08:03:52 12-01-1995\n"
    "Downloaded    D:\\UP\\GAME.ZIP at 08:13:02\n"
    "Downloaded    D:\\UP\\TOOL.ZIP at 08:14:02\n";

std::string separator() {
    return std::string(1, static_cast<char>(std::filesystem::path::preferred_separator));
}

TEST(LogLineEnds, LineFeedsAloneAreRefusedBeforeABulletinIsTouched) {
    struct Folder {
        std::string setting;
        std::string log;    // below the board
        std::string shown;  // the log's path after the board's in the line
    };
    // DEL is a byte that a DOS name may hold, and is shown escaped.
    for (const Folder& folder : {Folder{"", "callers.log", separator() + "callers.log"},
                                 Folder{"LOGS\x7F\\", "LOGS\x7F/callers.log",
                                        separator() + "LOGS\\x7F" + separator() + "callers.log"}}) {
        for (const bool listing : {false, true}) {
            SCOPED_TRACE(folder.shown + (listing ? " --list" : ""));
            TempFolder board;
            board.write("bramwick.cfg", settings(folder.setting));
            board.write(folder.log, lineFeedLog);
            board.write("TOPTEN.ANS", oldBulletin);
            board.write("TOPTEN.TXT", oldBulletin);
            const auto before = folderContents(board.path());

            const BinaryResult result =
                runBinary(board.path(), listing ? std::vector<std::string>{"--list"}
                                                : std::vector<std::string>{});

            EXPECT_EQ(result.exitStatus, 62);
            // A listing's standard output is the ranking's alone: its report
            // goes to standard error, before the line.
            EXPECT_EQ(result.standardOutput,
                      listing ? std::string() : progress + std::string(refusal));
            EXPECT_EQ(result.standardError,
                      (listing ? std::string(refusal) : std::string()) + "bramwick: " +
                          std::filesystem::canonical(board.path()).string() + folder.shown +
                          ": Input past end of file (its lines end in LF alone; DOS line ends, CR "
                          "LF, are needed: unix2dos converts it)" +
                          std::string(textLineEnd));
            EXPECT_EQ(folderContents(board.path()), before);
        }
    }
}

// A stray LF is dropped as DOS text drops it, and the lines on either side of
// it are one field: only the second of those two names is counted.
TEST(LogLineEnds, StrayLineFeedsAmongCrLfAreReadAsDosText) {
    TempFolder board;
    board.write("bramwick.cfg", settings(""));
    board.write("callers.log",
                "Downloaded    D:\\UP\\GAME.ZIP at 08:13:02\r\n"
                "Downloaded    D:\\UP\\TOOL.ZIP at 08:14:02\n"
                "Downloaded    D:\\UP\\GAME.ZIP at 08:15:02\r\n");

    const BinaryResult listing = runBinary(board.path(), {"--list"});
    const BinaryResult run = runBinary(board.path());

    EXPECT_EQ(listing.exitStatus, 0);
    EXPECT_EQ(listing.standardOutput, textLines("1\t2\tGAME.ZIP\n"));
    EXPECT_EQ(listing.standardError, "");
    EXPECT_EQ(run.exitStatus, 0);
    EXPECT_EQ(run.standardOutput, progress + std::string(".."));
    EXPECT_EQ(run.standardError, "");
    EXPECT_NE(board.read("TOPTEN.TXT").find("GAME.ZIP"), std::string::npos);
    EXPECT_EQ(board.read("TOPTEN.TXT").find("TOOL.ZIP"), std::string::npos);
}

}  // namespace
}  // namespace bramwick::testing
