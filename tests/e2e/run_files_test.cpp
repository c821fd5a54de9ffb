// Whole runs of the built program: which files a run reads, replaces or leaves
// alone, how DOS paths find them, and the report when one is missing.

#include <gtest/gtest.h>

#include <filesystem>
#include <ostream>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "e2e/binary_run.hpp"
#include "support/temp_folder.hpp"

namespace bramwick::testing {
namespace {

std::string settings(const std::string& logDirectory, const std::string& bulletinDirectory,
                     const std::string& ansi = "TOPTEN.ANS",
                     const std::string& plain = "TOPTEN.TXT") {
    return logDirectory + "\r\n" + bulletinDirectory + "\r\n" + ansi + "\r\n" + plain +
           "\r\n\r\nTitle\r\n\r\n";
}

std::string download(const std::string& path) {
    return "Downloaded    " + path + " at 08:13:02\r\n";
}

constexpr const char* progress = "Processing Callers.log\r\n";
constexpr const char* oldBulletin = "an earlier bulletin\r\n";

bool isPlainBulletin(const std::string& bytes) {
    return bytes.find("TOP TEN FILES DOWNLOADED") != std::string::npos &&
           bytes.find('\x1b') == std::string::npos;
}
bool isAnsiBulletin(const std::string& bytes) {
    return bytes.find("\x1b[34;40;1m") != std::string::npos;
}

struct MissingPath {
    const char* name;
    std::string settings;
    std::string output;
    int exitStatus;
};

// Names the case in test output (and keeps the printer off its padding bytes).
void PrintTo(const MissingPath& c, std::ostream* out) {
    *out << c.name;
}

class MissingPathTest : public ::testing::TestWithParam<MissingPath> {};

TEST_P(MissingPathTest, ReportsAndLeavesTheBulletinsAlone) {
    const MissingPath& c = GetParam();
    TempFolder board;
    board.write("bramwick.cfg", c.settings);
    board.write("LOGS/callers.log", download("D:\\UP\\GAME.ZIP"));
    board.write("TOPTEN.ANS", oldBulletin);
    board.write("TOPTEN.TXT", oldBulletin);
    const auto before = folderContents(board.path());

    const BinaryResult result = runBinary(board.path());

    EXPECT_EQ(result.standardOutput, c.output);
    EXPECT_EQ(result.exitStatus, c.exitStatus);
    EXPECT_EQ(folderContents(board.path()), before);
}

INSTANTIATE_TEST_SUITE_P(
    Runs, MissingPathTest,
    ::testing::Values(
        MissingPath{"CallerLog", settings("", ""),
                    std::string(progress) +
                        "\r\nFile not found in module BRAMWICK at address 0006:0001\r\n",
                    53},
        MissingPath{"LogFolder", settings("NOSUCH\\", ""),
                    std::string(progress) +
                        "\r\nPath not found in module BRAMWICK at address 0006:0001\r\n",
                    76},
        MissingPath{"BulletinFolder", settings("LOGS\\", "NOSUCH\\"),
                    std::string(progress) +
                        ".\r\nPath not found in module BRAMWICK at address 0008:0011\r\n",
                    76},
        MissingPath{"BulletinPath", settings("LOGS\\", "", "", "TOPTEN.TXT"),
                    std::string(progress) +
                        ".\r\nBad file name or number in module BRAMWICK at address 0008:0011\r\n",
                    52},
        MissingPath{"Drive", settings("Q:\\LOGS\\", ""),
                    std::string(progress) +
                        "\r\nDevice unavailable in module BRAMWICK at address 0006:0001\r\n",
                    68}),
    [](const auto& info) { return std::string(info.param.name); });

enum class Kind { ansi, plain };

struct SameNameBulletin {
    const char* path;  // below the board
    Kind kind;
};

// Runs in which two names of the settings, or a name and a file of another
// letter case, lead to one file.
struct SameName {
    const char* name;
    std::string settings;
    const char* log;  // below the board, as is every path here
    std::vector<const char*> earlierBulletins;
    std::vector<SameNameBulletin> bulletins;  // as the run leaves them
    const char* folder;                       // the bulletins', with every entry it holds after
    std::set<std::string> entries;
};

void PrintTo(const SameName& c, std::ostream* out) {
    *out << c.name;
}

class SameNameTest : public ::testing::TestWithParam<SameName> {};

TEST_P(SameNameTest, EachNameHoldsABulletinAndNoOtherFileIsLeft) {
    const SameName& c = GetParam();
    TempFolder board;
    board.write("bramwick.cfg", c.settings);
    board.write(c.log, download("D:\\UP\\GAME.ZIP"));
    for (const char* path : c.earlierBulletins) {
        board.write(path, oldBulletin);
    }

    const BinaryResult result = runBinary(board.path());

    EXPECT_EQ(result.exitStatus, 0);
    for (const SameNameBulletin& bulletin : c.bulletins) {
        SCOPED_TRACE(bulletin.path);
        const std::string bytes = board.read(bulletin.path);
        EXPECT_TRUE(bulletin.kind == Kind::ansi ? isAnsiBulletin(bytes) : isPlainBulletin(bytes));
        EXPECT_NE(bytes.find("GAME.ZIP"), std::string::npos);
    }
    EXPECT_EQ(entryNames(board.path() / c.folder), c.entries);
}

INSTANTIATE_TEST_SUITE_P(Runs, SameNameTest,
                         ::testing::Values(
                             // Both bulletins of one name leave the plain one, written last.
                             SameName{"BothBulletinsOfOneName",
                                      settings("", "", "TOPTEN.BUL", "TOPTEN.BUL"),
                                      "callers.log",
                                      {},
                                      {{"TOPTEN.BUL", Kind::plain}},
                                      "",
                                      {"TOPTEN.BUL", "bramwick.cfg", "callers.log"}},
                             // A bulletin named as the log replaces the log, once it is read.
                             SameName{"BulletinNamedAsTheLog",
                                      settings("", "", "callers.log", "TOPTEN.TXT"),
                                      "callers.log",
                                      {},
                                      {{"callers.log", Kind::ansi}, {"TOPTEN.TXT", Kind::plain}},
                                      "",
                                      {"TOPTEN.TXT", "bramwick.cfg", "callers.log"}},
                             // DOS names ignore letter case: the log is found under any case, an
                             // existing bulletin is replaced under its own name, a new one gets the
                             // name as given.
                             SameName{"LetterCaseOfDosNames",
                                      settings("logs\\", "Bulletins\\", "topten.ans", "New.Txt"),
                                      "LOGS/CALLERS.LOG",
                                      {"BULLETINS/TOPTEN.ANS"},
                                      {{"BULLETINS/TOPTEN.ANS", Kind::ansi},
                                       {"BULLETINS/New.Txt", Kind::plain}},
                                      "BULLETINS",
                                      {"New.Txt", "TOPTEN.ANS"}}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(RunFiles, DriveLettersLeadThroughDosdevices) {
    TempFolder board;
    TempFolder elsewhere;
    elsewhere.write("BBS/callers.log", download("D:\\UP\\GAME.ZIP"));
    std::filesystem::create_directories(board.path() / "dosdevices");
    std::filesystem::create_directory_symlink(elsewhere.path(), board.path() / "dosdevices/c:");
    std::filesystem::create_directory(board.path() / "dosdevices/D:");
    board.write("bramwick.cfg", settings("C:\\BBS\\", "d:", "TOPTEN.ANS", "TOPTEN.TXT"));

    const BinaryResult result = runBinary(board.path());

    EXPECT_EQ(result.standardOutput, std::string(progress) + ".");
    EXPECT_EQ(result.exitStatus, 0);
    EXPECT_TRUE(isAnsiBulletin(board.read("dosdevices/D:/TOPTEN.ANS")));
    EXPECT_TRUE(isPlainBulletin(board.read("dosdevices/D:/TOPTEN.TXT")));
}

// Entries a caller's actions can spoil are passed over instead of stopping
// every later bulletin.
TEST(RunFiles, SpoiledLogEntriesArePassedOver) {
    TempFolder board;
    board.write("bramwick.cfg", settings("", ""));
    std::string log = download("D:\\UP\\FIRST.ZIP");
    // A stray double quote opens a field that runs past 32,766 bytes to the next one.
    log += "\"Stray Quote on at 08:00:00\r\n";
    log += download("D:\\UP\\SWALLOWED.ZIP");
    log += std::string(40000, 'x') + "\"\r\n";
    log += download("D:\\UP\\AFTER.ZIP");
    log += "Downloaded D:\\X\r\n";  // too short to cut: a dot, no name
    log += "   ";                   // spaces after the last line end
    board.write("callers.log", log);

    const BinaryResult result = runBinary(board.path());

    EXPECT_EQ(result.standardOutput, std::string(progress) + "...");
    EXPECT_EQ(result.exitStatus, 0);
    const std::string plain = board.read("TOPTEN.TXT");
    EXPECT_NE(plain.find("FIRST.ZIP"), std::string::npos);
    EXPECT_NE(plain.find("AFTER.ZIP"), std::string::npos);
    EXPECT_EQ(plain.find("SWALLOWED.ZIP"), std::string::npos);
    EXPECT_NE(plain.find("No File Name                     0"), std::string::npos);
}

}  // namespace
}  // namespace bramwick::testing
