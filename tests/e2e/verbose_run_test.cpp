// -v and --verbose on the built program: after a run or a listing that
// succeeded, one line on standard error of the entries counted, those
// without a name, the different names and the bulletins written or the rows
// listed; after a failure, the failure line alone; without them, nothing.
// Standard output and the bulletins stay as a run without them leaves them.

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "e2e/binary_run.hpp"
#include "e2e/text_lines.hpp"
#include "support/temp_folder.hpp"

namespace bramwick::testing {
namespace {

constexpr const char* settings =
    "LOGS\\\r\nBULL\\\r\nTOPTEN.ANS\r\nTOPTEN.TXT\r\n\r\nTitle\r\n\r\n";
constexpr const char* oldBulletin = "an earlier bulletin\r\n";

// Four entries, one of them without a folder in its path and so without a
// name, and two names.
constexpr const char* fourEntries =
    "*** Ines Brandt on at 08:02:56 01-01-1994\r\n"
    "    Downloaded    D:\\UP\\GAME.ZIP at 08:13:02\r\n"
    "    Downloaded    GAME.ZIP at 08:14:40\r\n"
    "    Downloaded    D:\\UP\\TOOL.ARJ at 08:15:11\r\n"
    "    Downloaded    E:\\FILES\\GAME.ZIP at 08:20:00\r\n"
    "    Logoff at 08:21:00\r\n";
constexpr const char* oneEntry = "    Downloaded    D:\\UP\\GAME.ZIP at 08:13:02\r\n";

const std::string pointer = " (see DOWNLOAD ENTRIES in the manual)";

struct Verbose {
    const char* name;
    std::vector<std::string> arguments;
    std::string log;
    // Standard error, with <wrote> for the bulletins' paths and <log> for
    // the caller log's.
    std::string errors;
    std::string output;   // standard output
    bool written = true;  // both bulletins replaced
    int exitStatus = 0;
};

void PrintTo(const Verbose& c, std::ostream* out) {
    *out << c.name;
}

// A file of the board as the program completes its path.
std::string board(const TempFolder& folder, const std::string& path) {
    return (std::filesystem::canonical(folder.path()) /
            std::filesystem::path(path).make_preferred())
        .string();
}

// The bulletins' paths as the line shows them, completed.
std::string wroteBoth(const TempFolder& folder) {
    return "; wrote " + board(folder, "BULL/TOPTEN.ANS") + " and " +
           board(folder, "BULL/TOPTEN.TXT") + "\n";
}

class VerboseTest : public ::testing::TestWithParam<Verbose> {};

TEST_P(VerboseTest, SaysWhatTheRunDidOnStandardError) {
    const Verbose& c = GetParam();
    TempFolder folder;
    folder.write("bramwick.cfg", settings);
    folder.write("LOGS/callers.log", c.log);
    folder.write("BULL/TOPTEN.ANS", oldBulletin);
    folder.write("BULL/TOPTEN.TXT", oldBulletin);

    const BinaryResult result = runBinary(folder.path(), c.arguments);

    std::string expected = c.errors;
    if (const std::size_t paths = expected.find("<wrote>"); paths != std::string::npos) {
        expected.replace(paths, std::string("<wrote>").size(), wroteBoth(folder));
    }
    if (const std::size_t log = expected.find("<log>"); log != std::string::npos) {
        expected.replace(log, std::string("<log>").size(), board(folder, "LOGS/callers.log"));
    }
    EXPECT_EQ(result.standardError, textLines(expected));
    EXPECT_EQ(result.standardOutput, c.output);
    EXPECT_EQ(result.exitStatus, c.exitStatus);
    EXPECT_EQ(folder.read("BULL/TOPTEN.ANS") != oldBulletin, c.written);
    EXPECT_EQ(folder.read("BULL/TOPTEN.TXT") != oldBulletin, c.written);
}

INSTANTIATE_TEST_SUITE_P(
    Runs, VerboseTest,
    ::testing::Values(
        Verbose{"Short",
                {"-v"},
                fourEntries,
                "bramwick: 4 download entries, 1 without a file name" + pointer +
                    ", 2 different names<wrote>",
                "Processing Callers.log\r\n...."},
        Verbose{"Long",
                {"7", "--verbose"},
                fourEntries,
                "bramwick: 4 download entries, 1 without a file name" + pointer +
                    ", 2 different names<wrote>",
                "Processing Callers.log\r\n...."},
        Verbose{"Quiet", {}, fourEntries, "", "Processing Callers.log\r\n...."},
        Verbose{"OneOfEach",
                {"-v"},
                oneEntry,
                "bramwick: 1 download entry, 0 without a file name, 1 different name<wrote>",
                "Processing Callers.log\r\n."},
        Verbose{"NoEntries",
                {"-v"},
                "*** Ines Brandt on at 08:02:56 01-01-1994\r\n",
                "bramwick: 0 download entries, 0 without a file name, 0 different names<wrote>",
                "Processing Callers.log\r\n"},
        Verbose{"Listing",
                {"--list", "-v"},
                fourEntries,
                "bramwick: 4 download entries, 1 without a file name" + pointer +
                    ", 2 different names; listed 2 rows\n",
                textLines("1\t2\tGAME.ZIP\n2\t1\tTOOL.ARJ\n"),
                false},
        Verbose{"ListingOneRow",
                {"--verbose", "--list"},
                oneEntry,
                "bramwick: 1 download entry, 0 without a file name, 1 different name; listed 1 "
                "row\n",
                textLines("1\t1\tGAME.ZIP\n"),
                false},
        // The failure line is what a failed run says, --verbose or not.
        Verbose{"Failure",
                {"-v"},
                "    Downloaded    D:\\UP\\GAME.ZIP at 08:13:02\n",
                "bramwick: <log>: Input past end of file (its lines end in LF alone; DOS line "
                "ends, CR LF, "
                "are needed: unix2dos converts it)\n",
                "Processing Callers.log\r\n\r\nInput past end of file in module BRAMWICK at "
                "address 0006:0004\r\n",
                false,
                62},
        Verbose{"ListingFailure",
                {"--list", "-v"},
                "    Downloaded    D:\\UP\\GAME.ZIP at 08:13:02\n",
                "\r\nInput past end of file in module BRAMWICK at address 0006:0004\r\n"
                "bramwick: <log>: Input past end of file (its lines end in LF alone; DOS line "
                "ends, CR LF, "
                "are needed: unix2dos converts it)\n",
                "",
                false,
                62}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace bramwick::testing
