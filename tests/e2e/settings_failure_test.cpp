// Runs that end while bramwick.cfg is read: the exact report on standard
// output, the exit status, and no other file touched. And a bramwick.cfg that
// Notepad saved with a byte-order mark, which ends the run at the caller log.

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <ostream>
#include <string>

#include "e2e/binary_run.hpp"
#include "e2e/text_lines.hpp"
#include "support/temp_folder.hpp"

namespace bramwick::testing {
namespace {

struct SettingsFailure {
    const char* name;
    std::optional<std::string> settings;  // bramwick.cfg, or none at all
    std::string report;
    int exitStatus;
    std::string error;         // standard error's line after "bramwick: <board>/bramwick.cfg: "
    bool systemWords = false;  // its reason is the system's
};

// Names the case in test output (and keeps the printer off its padding bytes).
void PrintTo(const SettingsFailure& c, std::ostream* out) {
    *out << c.name;
}

// The line on standard error: the file's completed path, the message, and the
// reason, ended as the platform ends text (a batch file's 2>file gets CR LF on
// Windows, as from standard output). Where its words are the system's own
// (the POSIX ones here; Windows has words of its own), only the part before
// them and the line end are compared there.
void expectFailureLine(const std::string& standardError, const TempFolder& board,
                       const std::string& text, [[maybe_unused]] bool systemWords) {
    const std::string line =
        "bramwick: " + (std::filesystem::canonical(board.path()) / "bramwick.cfg").string() + ": " +
        text + std::string(textLineEnd);
#ifdef _WIN32
    if (systemWords) {
        EXPECT_EQ(standardError.substr(0, line.find(" (")), line.substr(0, line.find(" (")));
        EXPECT_TRUE(standardError.ends_with(")\r\n")) << standardError;
        EXPECT_EQ(standardError.find('\n'), standardError.size() - 1) << standardError;
        return;
    }
#endif
    EXPECT_EQ(standardError, line);
}

// The line's text for a file that ends before its seventh value.
std::string fewerValues(int found) {
    return "Input past end of file (bramwick.cfg holds " + std::to_string(found) +
           " of its 7 values; the fifth and the seventh may be empty lines, but must be there)";
}

class SettingsFailureTest : public ::testing::TestWithParam<SettingsFailure> {};

TEST_P(SettingsFailureTest, ReportsAndTouchesNothing) {
    const SettingsFailure& failure = GetParam();
    TempFolder board;
    if (failure.settings) {
        board.write("bramwick.cfg", *failure.settings);
    }
    board.write("callers.log", "    Downloaded    D:\\UP\\GAME.ZIP at 08:13:02\r\n");
    board.write("TOPTEN.ANS", "the ANSI bulletin of an earlier run\r\n");
    board.write("TOPTEN.TXT", "the plain bulletin of an earlier run\r\n");
    const auto before = folderContents(board.path());

    const BinaryResult result = runBinary(board.path());

    EXPECT_EQ(result.standardOutput, failure.report);
    EXPECT_EQ(result.exitStatus, failure.exitStatus);
    expectFailureLine(result.standardError, board, failure.error, failure.systemWords);
    EXPECT_EQ(folderContents(board.path()), before);
}

INSTANTIATE_TEST_SUITE_P(
    Runs, SettingsFailureTest,
    ::testing::Values(
        SettingsFailure{"Missing", std::nullopt,
                        "\r\nFile not found in module BRAMWICK at address 0003:0001\r\n", 53,
                        "File not found (No such file or directory)", true},
        SettingsFailure{"SixValues", "\r\n\r\nTOPTEN.ANS\r\nTOPTEN.TXT\r\n\r\nTitle\r\n",
                        "\r\nInput past end of file in module BRAMWICK at address 0003:0004\r\n",
                        62, fewerValues(6)},
        // A comma ends a value: five lines, six values.
        SettingsFailure{"CommaInALine", "\r\n\r\nTOPTEN.ANS,TOPTEN.TXT\r\n\r\nTitle\r\n",
                        "\r\nInput past end of file in module BRAMWICK at address 0003:0004\r\n",
                        62, fewerValues(6)},
        SettingsFailure{"OneValue", "C:\\BBS\\\r\n",
                        "\r\nInput past end of file in module BRAMWICK at address 0003:0004\r\n",
                        62, fewerValues(1)},
        SettingsFailure{"LineFeedEnds", "\n\nTOPTEN.ANS\nTOPTEN.TXT\n\nTitle\n\n",
                        "\r\nInput past end of file in module BRAMWICK at address 0003:0004\r\n",
                        62,
                        "Input past end of file (its lines end in LF alone; DOS line ends, CR LF, "
                        "are needed)"},
        SettingsFailure{"CtrlZBeforeSeventh", "\r\n\r\nA\r\nB\r\n\r\nTitle\r\n\x1a\r\n",
                        "\r\nInput past end of file in module BRAMWICK at address 0003:0004\r\n",
                        62, fewerValues(6)},
        SettingsFailure{"Empty", "",
                        "\r\nInput past end of file in module BRAMWICK at address 0003:0004\r\n",
                        62, fewerValues(0)}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(SettingsFailure, FolderInPlaceOfTheFile) {
    TempFolder board;
    std::filesystem::create_directory(board.path() / "bramwick.cfg");

    const BinaryResult result = runBinary(board.path());

    EXPECT_EQ(result.standardOutput,
              "\r\nPath/File access error in module BRAMWICK at address 0003:0001\r\n");
    EXPECT_EQ(result.exitStatus, 75);
    expectFailureLine(result.standardError, board, "Path/File access error (Is a directory)", true);
}

// The settings as Notepad saves them in each of its encodings that begin with
// a mark: UTF-8 with BOM, and "Unicode", UTF-16 in either byte order, where
// every byte of text here has a NUL beside it.
std::string saved(const std::string& text, const std::string& encoding) {
    if (encoding == "UTF-8") {
        return "\xEF\xBB\xBF" + text;
    }
    const bool bigEndian = encoding == "UTF-16BE";
    std::string bytes = bigEndian ? "\xFE\xFF" : "\xFF\xFE";
    for (const char byte : text) {
        bytes += bigEndian ? std::string{'\0', byte} : std::string{byte, '\0'};
    }
    return bytes;
}

TEST(SettingsFailure, AByteOrderMarkIsNamedWhereTheLogIsNotFound) {
    struct Case {
        const char* encoding;
        std::string mark;  // as the path shows it
        std::string hint;
    };
    const std::string utf16Hint =
        "bramwick.cfg begins with a UTF-16 byte-order mark, read as part of line 1: save it as "
        "ANSI text, not UTF-16";
    const Case cases[] = {
        {"UTF-8", "\xEF\xBB\xBF",
         "bramwick.cfg begins with a UTF-8 byte-order mark, read as part of line 1: save it "
         "without one"},
        {"UTF-16LE", "\xFF\xFE", utf16Hint},
        {"UTF-16BE", "\xFE\xFF", utf16Hint},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.encoding);
        TempFolder board;
        board.write(
            "bramwick.cfg",
            saved("LOGS\\\r\n\r\nTOPTEN.ANS\r\nTOPTEN.TXT\r\n\r\nTitle\r\n\r\n", c.encoding));
        board.write("LOGS/callers.log", "Downloaded    D:\\UP\\GAME.ZIP at 08:13:02\r\n");
        board.write("TOPTEN.ANS", "an earlier bulletin\r\n");
        const auto before = folderContents(board.path());

        const BinaryResult result = runBinary(board.path());

        EXPECT_EQ(result.standardOutput,
                  "Processing Callers.log\r\n\r\nPath not found in module BRAMWICK at address "
                  "0006:0001\r\n");
        EXPECT_EQ(result.exitStatus, 76);
        EXPECT_EQ(folderContents(board.path()), before);
        // The system's words come first, Windows' own there.
        const std::string ending = "; " + c.hint + ")" + std::string(textLineEnd);
#ifdef _WIN32
        EXPECT_TRUE(result.standardError.starts_with("bramwick: ")) << result.standardError;
        EXPECT_TRUE(result.standardError.ends_with(ending)) << result.standardError;
        EXPECT_EQ(result.standardError.find('\n'), result.standardError.size() - 1);
#else
        EXPECT_EQ(result.standardError,
                  "bramwick: " + std::filesystem::canonical(board.path()).string() + "/" + c.mark +
                      "LOGS/callers.log: Path not found (No such file or "
                      "directory" +
                      ending);
#endif
    }
}

}  // namespace
}  // namespace bramwick::testing
