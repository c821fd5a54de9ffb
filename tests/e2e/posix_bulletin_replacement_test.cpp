// Whole runs that replace bulletins where the surroundings make it hard: a
// bulletin folder that the board's user may not write in, a shared sticky one
// that holds another user's bulletins, and runs killed outright while they
// write.

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <set>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "e2e/binary_run.hpp"
#include "e2e/pane_checks.hpp"
#include "e2e/unattended_run.hpp"
#include "support/temp_folder.hpp"

namespace bramwick::testing {
namespace {

namespace fs = std::filesystem;

constexpr const char* earlierBulletin = "an earlier bulletin\r\n";

// A board of root's (0755) that the board's user, nobody, may read, with the
// bulletins of an earlier run, 0666, in a folder BULL of mode `bulletinFolder`;
// gives the copy of the program that the run takes (the build folder may lie
// where only root can reach).
fs::path boardOfRoot(const TempFolder& board, fs::perms bulletinFolder) {
    fs::permissions(board.path(), static_cast<fs::perms>(0755));
    fs::path program = board.path() / "bramwick";
    fs::copy_file(programPath(), program);
    board.write("bramwick.cfg", boardSettings("BULL\\"));
    board.write("callers.log", downloads(20));
    board.write("BULL/TOPTEN.ANS", earlierBulletin);
    board.write("BULL/TOPTEN.TXT", earlierBulletin);
    for (const char* name : {"bramwick.cfg", "callers.log"}) {
        fs::permissions(board.path() / name, static_cast<fs::perms>(0644));
    }
    fs::permissions(board.path() / "BULL", bulletinFolder);
    for (const char* name : {"TOPTEN.ANS", "TOPTEN.TXT"}) {
        fs::permissions(board.path() / "BULL" / name, static_cast<fs::perms>(0666));
    }
    return program;
}

ChildResult runAsNobody(const fs::path& program, const TempFolder& board) {
    return runChild(
        {"setpriv", "--reuid=65534", "--regid=65534", "--clear-groups", program.string()},
        {.folder = board.path()});
}

// The board's folder (root's, 0755) holds bulletins that anyone may write:
// the board's user cannot make a new file beside them, and writes them over.
TEST(BulletinFolderOfAnotherUser, BulletinsTheUserMayWriteAreWrittenInPlace) {
    if (geteuid() != 0) {
        GTEST_SKIP() << "needs root to own the folder and to run as another user";
    }
    TempFolder board;
    const fs::path program = boardOfRoot(board, static_cast<fs::perms>(0755));

    const ChildResult result = runAsNobody(program, board);

    EXPECT_EQ(result.exitStatus, 0) << result.standardOutput;
    EXPECT_EQ(result.standardError, "");
    EXPECT_EQ(lineCount(board.read("BULL/TOPTEN.ANS")), 22);
    EXPECT_EQ(lineCount(board.read("BULL/TOPTEN.TXT")), 23);
    EXPECT_NE(board.read("BULL/TOPTEN.TXT").find("TOP TEN FILES DOWNLOADED"), std::string::npos);
    EXPECT_EQ(entryNames(board.path() / "BULL"),
              (std::set<std::string>{"TOPTEN.ANS", "TOPTEN.TXT"}));
    for (const char* name : {"TOPTEN.ANS", "TOPTEN.TXT"}) {
        EXPECT_EQ(fs::status(board.path() / "BULL" / name).permissions(),
                  static_cast<fs::perms>(0666))
            << name;
    }
}

// A shared folder with the sticky bit (1777, root's) whose bulletins belong to
// another user: the kernel refuses the board's user the rename over them, so
// they are written in place, on every run.
TEST(SharedStickyFolder, BulletinsOfAnotherUserAreWrittenInPlace) {
    if (geteuid() != 0) {
        GTEST_SKIP() << "needs root to give the bulletins an owner and to run as another user";
    }
    TempFolder board;
    const fs::path program = boardOfRoot(board, static_cast<fs::perms>(01777));
    constexpr uid_t owner = 1234;
    std::vector<ino_t> files;
    for (const char* name : {"TOPTEN.ANS", "TOPTEN.TXT"}) {
        const fs::path bulletin = board.path() / "BULL" / name;
        ASSERT_EQ(chown(bulletin.c_str(), owner, owner), 0);
        struct stat status {};
        ASSERT_EQ(stat(bulletin.c_str(), &status), 0);
        files.push_back(status.st_ino);
    }

    // The second log gives other counts, and so other bulletins.
    std::string previous = earlierBulletin;
    for (const int entries : {20, 26}) {
        SCOPED_TRACE(std::to_string(entries) + " downloads");
        board.write("callers.log", downloads(entries));
        const ChildResult result = runAsNobody(program, board);

        EXPECT_EQ(result.exitStatus, 0) << result.standardOutput;
        EXPECT_EQ(result.standardError, "");
        const std::string plain = board.read("BULL/TOPTEN.TXT");
        EXPECT_EQ(lineCount(board.read("BULL/TOPTEN.ANS")), 22);
        EXPECT_EQ(lineCount(plain), 23);
        EXPECT_NE(plain, previous) << "not this run's bulletin";
        previous = plain;
        EXPECT_EQ(entryNames(board.path() / "BULL"),
                  (std::set<std::string>{"TOPTEN.ANS", "TOPTEN.TXT"}));
    }
    for (std::size_t i = 0; const char* name : {"TOPTEN.ANS", "TOPTEN.TXT"}) {
        struct stat status {};
        ASSERT_EQ(stat((board.path() / "BULL" / name).c_str(), &status), 0);
        EXPECT_EQ(status.st_ino, files[i++]) << name << ": not the same file";
        EXPECT_EQ(status.st_uid, owner) << name;
        EXPECT_EQ(status.st_mode & 07777, 0666u) << name;
    }
}

// SIGKILL cannot be caught: whatever a run killed by it has made stays. Runs
// killed at random moments, most of them while writing the bulletins, leave
// every bulletin whole, and no file of theirs once a later run has been.
TEST(KilledRuns, LeaveEveryBulletinWholeAndNoFileOfTheirs) {
    // valgrind, killed along with a run, would leave the log of a run that
    // never said what it freed.
    if (const char* preload = std::getenv("LD_PRELOAD");
        preload != nullptr &&
        std::string_view(preload).find("vgpreload") != std::string_view::npos) {
        GTEST_SKIP() << "under valgrind";
    }
    TempFolder board;
    board.write("bramwick.cfg", boardSettings());
    board.write("callers.log", downloads(200));

    // The kills are spread over about as long as a run takes here: that span
    // grows after a kill, shrinks after a run that ended first, and so follows
    // the machine's load. About two runs in three are killed.
    std::mt19937 random(std::random_device{}());
    double span = 5000;  // microseconds
    int status = 0;
    int killed = 0;
    for (int run = 0; run < 300; ++run) {
        // Every other run replaces earlier bulletins, the others make new ones.
        const bool earlier = run % 2 == 0;
        for (const char* name : {"TOPTEN.ANS", "TOPTEN.TXT"}) {
            if (earlier) {
                board.write(name, earlierBulletin);
            } else {
                fs::remove(board.path() / name);
            }
        }
        const pid_t child = startUnattended(board.path());
        std::this_thread::sleep_for(std::chrono::duration<double, std::micro>(
            std::uniform_real_distribution<double>(0, span)(random)));
        kill(child, SIGKILL);
        waitpid(child, &status, 0);
        if (WIFSIGNALED(status)) {
            ++killed;
            span *= 1.05;
        } else {
            ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "run " << run;
            span *= 0.9;
        }

        for (const auto& [name, lines] : {std::pair{"TOPTEN.ANS", 22}, {"TOPTEN.TXT", 23}}) {
            if (!fs::exists(board.path() / name)) {
                EXPECT_FALSE(earlier) << name;
                continue;
            }
            const std::string bulletin = board.read(name);
            EXPECT_TRUE((earlier && bulletin == earlierBulletin) || lineCount(bulletin) == lines)
                << name << " of run " << run << ":\n"
                << bulletin;
        }
    }
    EXPECT_GT(killed, 100) << "too few runs were killed before they ended";

    // A run killed between naming its whole file and the rename leaves that
    // name; the next run takes it away once no run can still be writing it.
    std::this_thread::sleep_for(std::chrono::milliseconds(2500));
    waitpid(startUnattended(board.path()), &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_EQ(hiddenFiles(board.path()), std::vector<std::string>{});
}

}  // namespace
}  // namespace bramwick::testing
