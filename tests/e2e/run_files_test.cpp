// Whole runs of the built program: which files a run reads, replaces or leaves
// alone, how DOS paths find them, and the report when one is missing.

#include <gtest/gtest.h>

#include <filesystem>
#include <ostream>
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

TEST(RunFiles, BothBulletinsOfOneNameLeaveThePlainOne) {
    TempFolder board;
    board.write("bramwick.cfg", settings("", "", "TOPTEN.BUL", "TOPTEN.BUL"));
    board.write("callers.log", download("D:\\UP\\GAME.ZIP"));

    const BinaryResult result = runBinary(board.path());

    EXPECT_EQ(result.exitStatus, 0);
    EXPECT_TRUE(isPlainBulletin(board.read("TOPTEN.BUL")));
}

TEST(RunFiles, ABulletinNamedAsTheLogReplacesTheLog) {
    TempFolder board;
    board.write("bramwick.cfg", settings("", "", "callers.log", "TOPTEN.TXT"));
    board.write("callers.log", download("D:\\UP\\GAME.ZIP"));

    const BinaryResult result = runBinary(board.path());

    EXPECT_EQ(result.exitStatus, 0);
    EXPECT_TRUE(isAnsiBulletin(board.read("callers.log")));
    EXPECT_NE(board.read("callers.log").find("GAME.ZIP"), std::string::npos);
}

// DOS names ignore letter case: the log is found under any case, an existing
// bulletin is replaced under its own name, a new one gets the name as given.
TEST(RunFiles, LetterCaseOfDosNamesIsIgnored) {
    TempFolder board;
    board.write("bramwick.cfg", settings("logs\\", "Bulletins\\", "topten.ans", "New.Txt"));
    board.write("LOGS/CALLERS.LOG", download("D:\\UP\\GAME.ZIP"));
    board.write("BULLETINS/TOPTEN.ANS", oldBulletin);

    const BinaryResult result = runBinary(board.path());

    EXPECT_EQ(result.exitStatus, 0);
    EXPECT_TRUE(isAnsiBulletin(board.read("BULLETINS/TOPTEN.ANS")));
    EXPECT_TRUE(isPlainBulletin(board.read("BULLETINS/New.Txt")));
    const auto files = folderContents(board.path() / "BULLETINS");
    ASSERT_EQ(files.size(), 2u);
    EXPECT_EQ(files[0].first, "New.Txt");
    EXPECT_EQ(files[1].first, "TOPTEN.ANS");
}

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
