// Whole runs whose bulletin is a symbolic link that someone else may have
// made. A board user (4101) who keeps the bulletins' folder makes a bulletin
// a link to a file of the user running the program (4102): in a folder of
// his own that the runner may not write in (the bulletins are written in
// place), and in a setgid folder that a group of both may write in (not
// sticky: the kernel's protected_symlinks does not apply). Only a link of the
// runner's or of root's is followed.

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "e2e/binary_run.hpp"
#include "e2e/pane_checks.hpp"
#include "e2e/unattended_run.hpp"
#include "support/temp_folder.hpp"

namespace bramwick::testing {
namespace {

namespace fs = std::filesystem;

constexpr uid_t keeper = 4101;  // keeps the bulletins' folder
constexpr uid_t runner = 4102;  // runs the program
constexpr gid_t board = 4100;   // the group of both
constexpr const char* earlierBulletin = "an earlier bulletin\r\n";
constexpr const char* runnersNotes = "the runner's own notes\r\n";

enum class Folder {
    KeepersOwn,   // 0755: the runner may write only the bulletins, in place
    SharedGroup,  // 2775 of the group
};

struct Link {
    const char* name;
    Folder folder;
    const char* bulletin;  // the one that is a link to the runner's notes
    uid_t linkOwner;
    bool followed;
    std::string output = {};  // when refused: the report
};

void PrintTo(const Link& c, std::ostream* out) {
    *out << c.name;
}

std::string refusedAt(const char* address) {
    return "\r\nPermission denied in module BRAMWICK at address " + std::string(address) + "\r\n";
}

void setOwner(const fs::path& path, uid_t user, gid_t group) {
    ASSERT_EQ(lchown(path.c_str(), user, group), 0) << path;
}

class BulletinLinkTest : public ::testing::TestWithParam<Link> {
  protected:
    // The board (root's, 0755) with the program's copy, the settings and the
    // log; BULL with both bulletins of an earlier run, 0666; the runner's
    // folder NOTES (0755) with the file that the link leads to.
    void SetUp() override {
        if (geteuid() != 0) {
            GTEST_SKIP() << "needs root to give files their owners and to run as them";
        }
        const Link& c = GetParam();
        fs::permissions(folder.path(), static_cast<fs::perms>(0755));
        fs::copy_file(programPath(), program);
        folder.write("bramwick.cfg", boardSettings("BULL\\"));
        folder.write("callers.log", downloads(20));
        folder.write("NOTES/notes.txt", runnersNotes);
        setOwner(notes.parent_path(), runner, runner);
        setOwner(notes, runner, runner);
        for (const char* name : {"TOPTEN.ANS", "TOPTEN.TXT"}) {
            if (name == std::string_view(c.bulletin)) {
                fs::create_directories(bull);
                fs::create_symlink(notes, bull / name);
                setOwner(bull / name, c.linkOwner, board);
            } else {
                folder.write(fs::path("BULL") / name, earlierBulletin);
                setOwner(bull / name, keeper, board);
                fs::permissions(bull / name, static_cast<fs::perms>(0666));
            }
        }
        setOwner(bull, keeper, board);
        fs::permissions(bull,
                        static_cast<fs::perms>(c.folder == Folder::SharedGroup ? 02775 : 0755));
    }

    ChildResult run() const {
        return runChild(
            {"setpriv", "--reuid=" + std::to_string(runner), "--regid=" + std::to_string(runner),
             "--groups=" + std::to_string(board), program.string()},
            {.folder = folder.path()});
    }

    TempFolder folder;
    fs::path program = folder.path() / "bramwick";
    fs::path bull = folder.path() / "BULL";
    fs::path notes = folder.path() / "NOTES" / "notes.txt";
};

TEST_P(BulletinLinkTest, IsFollowedOnlyWhenTheRunnerOrRootMadeIt) {
    const Link& c = GetParam();
    const fs::path link = bull / c.bulletin;
    const std::string other =
        c.bulletin == std::string_view("TOPTEN.ANS") ? "TOPTEN.TXT" : "TOPTEN.ANS";

    const ChildResult result = run();

    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_EQ(fs::read_symlink(link), notes);
    EXPECT_EQ(entryNames(bull), (std::set<std::string>{"TOPTEN.ANS", "TOPTEN.TXT"}));
    EXPECT_EQ(entryNames(notes.parent_path()), std::set<std::string>{"notes.txt"});
    if (c.followed) {
        EXPECT_EQ(result.exitStatus, 0) << result.standardOutput;
        EXPECT_EQ(result.standardError, "");
        EXPECT_NE(folder.read("NOTES/notes.txt").find("TOP TEN FILES DOWNLOADED"),
                  std::string::npos);
        EXPECT_NE(folder.read(fs::path("BULL") / other), earlierBulletin);
        return;
    }
    EXPECT_EQ(result.exitStatus, 70);
    EXPECT_EQ(result.standardOutput,
              "Processing Callers.log\r\n" + std::string(20, '.') + c.output);
    EXPECT_EQ(result.standardError, "bramwick: " + fs::canonical(folder.path()).string() +
                                        "/BULL/" + c.bulletin +
                                        ": Permission denied (a symbolic link of another "
                                        "user, not followed)\n");
    EXPECT_EQ(folder.read("NOTES/notes.txt"), runnersNotes) << "written through the link";
    struct stat status {};
    ASSERT_EQ(stat(notes.c_str(), &status), 0);
    EXPECT_EQ(status.st_uid, runner);
    // An ANSI bulletin written before the refusal stays; a refused one
    // leaves the plain one as it was.
    const std::string kept = folder.read(fs::path("BULL") / other);
    if (other == "TOPTEN.ANS") {
        EXPECT_EQ(lineCount(kept), 22);
    } else {
        EXPECT_EQ(kept, earlierBulletin);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Runs, BulletinLinkTest,
    ::testing::Values(Link{"InPlaceKeepersLink", Folder::KeepersOwn, "TOPTEN.TXT", keeper, false,
                           refusedAt("000A:0011")},
                      Link{"InPlaceKeepersLinkAsTheAnsiBulletin", Folder::KeepersOwn, "TOPTEN.ANS",
                           keeper, false, refusedAt("0008:0011")},
                      Link{"InPlaceRunnersLink", Folder::KeepersOwn, "TOPTEN.TXT", runner, true},
                      Link{"InPlaceRootsLink", Folder::KeepersOwn, "TOPTEN.TXT", 0, true},
                      Link{"SharedGroupKeepersLink", Folder::SharedGroup, "TOPTEN.TXT", keeper,
                           false, refusedAt("000A:0011")},
                      Link{"SharedGroupKeepersLinkAsTheAnsiBulletin", Folder::SharedGroup,
                           "TOPTEN.ANS", keeper, false, refusedAt("0008:0011")},
                      Link{"SharedGroupRunnersLink", Folder::SharedGroup, "TOPTEN.TXT", runner,
                           true},
                      Link{"SharedGroupRootsLink", Folder::SharedGroup, "TOPTEN.TXT", 0, true}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace bramwick::testing
