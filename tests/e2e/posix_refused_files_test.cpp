// Whole runs that meet files the operating system refuses them: the exact
// report, the exit status, and every file as it was. Root may read and write
// anything, so the cases that need an ordinary user have "MayNot" in their
// name and run again as one (posix_unprivileged_test.cpp).

#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <ostream>
#include <string>

#include "e2e/binary_run.hpp"
#include "support/temp_folder.hpp"

namespace bramwick::testing {
namespace {

namespace fs = std::filesystem;

const std::string progress = "Processing Callers.log\r\n";

std::string refusedAt(const char* address) {
    return "\r\nPath/File access error in module BRAMWICK at address " + std::string(address) +
           "\r\n";
}

struct Refusal {
    const char* name;
    const char* refused;  // below the board
    bool madeAFolder;     // replaced by an empty folder; otherwise given `rights`
    fs::perms rights;
    bool needsOrdinaryUser;
    std::string output;
    bool ansiWritten;          // the ANSI bulletin was complete before the refusal
    bool noBulletins = false;  // none from an earlier run: nothing to write in place
    // Standard error's line after "bramwick: <board>/".
    std::string error = {};
};

// Names the case in the test's output instead of its bytes.
void PrintTo(const Refusal& c, std::ostream* out) {
    *out << c.name;
}

class RefusedFilesTest : public ::testing::TestWithParam<Refusal> {};

// Gives the owner every right again, so that the folder can be removed.
void restoreRights(const fs::path& folder) {
    fs::permissions(folder, fs::perms::owner_all, fs::perm_options::add);
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(folder)) {
        fs::permissions(entry.path(), fs::perms::owner_all, fs::perm_options::add);
    }
}

void dropAnsiBulletin(std::vector<std::pair<std::string, std::string>>& files) {
    std::erase_if(files, [](const auto& file) { return file.first == "BULL/TOPTEN.ANS"; });
}

TEST_P(RefusedFilesTest, ReportsAndKeepsEveryFile) {
    const Refusal& c = GetParam();
    if (c.needsOrdinaryUser && geteuid() == 0) {
        GTEST_SKIP() << "root is refused nothing; runs again as an ordinary user";
    }
    TempFolder board;
    board.write("bramwick.cfg",
                "LOGS\\\r\nBULL\\\r\nTOPTEN.ANS\r\nTOPTEN.TXT\r\n\r\nTitle\r\n\r\n");
    board.write("LOGS/callers.log", "Downloaded    D:\\UP\\GAME.ZIP at 08:13:02\r\n");
    if (!c.noBulletins) {
        board.write("BULL/TOPTEN.ANS", "the ANSI bulletin of an earlier run\r\n");
        board.write("BULL/TOPTEN.TXT", "the plain bulletin of an earlier run\r\n");
    } else {
        fs::create_directory(board.path() / "BULL");
    }
    const fs::path refused = board.path() / c.refused;
    if (c.madeAFolder) {
        fs::remove(refused);
        fs::create_directory(refused);
    } else {
        fs::permissions(refused, c.rights);
    }
    auto before = folderContents(board.path());

    const BinaryResult result = runBinary(board.path());

    EXPECT_EQ(result.standardOutput, c.output);
    EXPECT_EQ(result.exitStatus, 75);
    EXPECT_EQ(result.standardError,
              "bramwick: " + fs::canonical(board.path()).string() + "/" + c.error + "\n");
    auto after = folderContents(board.path());
    if (c.ansiWritten) {
        EXPECT_NE(board.read("BULL/TOPTEN.ANS").find("TOP TEN FILES DOWNLOADED"),
                  std::string::npos);
        dropAnsiBulletin(before);
        dropAnsiBulletin(after);
    }
    EXPECT_EQ(after, before) << "a file changed, or a new one was left";
    restoreRights(board.path());
}

INSTANTIATE_TEST_SUITE_P(
    Runs, RefusedFilesTest,
    ::testing::Values(Refusal{"SettingsItMayNotRead", "bramwick.cfg", false, fs::perms::none, true,
                              refusedAt("0003:0001"), false, false,
                              "bramwick.cfg: Path/File access error (Permission denied)"},
                      Refusal{"LogItMayNotRead", "LOGS/callers.log", false, fs::perms::none, true,
                              progress + refusedAt("0006:0001"), false, false,
                              "LOGS/callers.log: Path/File access error (Permission denied)"},
                      Refusal{"BulletinItMayNotWrite", "BULL/TOPTEN.ANS", false,
                              static_cast<fs::perms>(0444), true,
                              progress + "." + refusedAt("0008:0011"), false, false,
                              "BULL/TOPTEN.ANS: Path/File access error (Permission denied)"},
                      Refusal{"FolderItMayNotWriteIn", "BULL", false, static_cast<fs::perms>(0555),
                              true, progress + "." + refusedAt("0008:0011"), false, true,
                              "BULL/TOPTEN.ANS: Path/File access error (Permission denied)"},
                      Refusal{"BulletinThatIsAFolder", "BULL/TOPTEN.TXT", true, fs::perms::none,
                              false, progress + "." + refusedAt("000A:0011"), true, false,
                              "BULL/TOPTEN.TXT: Path/File access error (Is a directory)"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace bramwick::testing
