/*
 * Tests of writing files through PosixFileSystem: which directory entry a DOS path selects, what
 * mode and owner the result gets, which symbolic links are followed, and which error a refused
 * target gives. The fixture builds a board in a temporary folder on the real file system; a test
 * opens, writes and commits, or only opens, and then compares entry names, contents and modes with
 * what it expects. Attempts under another identity run in a child process, so the test process
 * keeps its own. Some tests need root and others need an ordinary user, so a single run skips one
 * group or the other.
 */
#include <fcntl.h>
#include <grp.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "platform/posix/posix_file_system.hpp"
#include "platform/posix/unique_fd.hpp"
#include "platform/run_error.hpp"
#include "support/child_check.hpp"
#include "support/raised_by.hpp"
#include "support/temp_folder.hpp"

namespace bramwick {
namespace {

namespace fs = std::filesystem;

// The umask belongs to the whole process, so a changed one must not outlive its test. The
// destructor puts the old mask back even where a failed assertion leaves the block early.
class UmaskScope {
  public:
    // umask() sets the new mask and returns the old one in a single call, and it cannot fail.
    explicit UmaskScope(mode_t mask) : previous_(umask(mask)) {}
    ~UmaskScope() { umask(previous_); }
    UmaskScope(const UmaskScope&) = delete;
    UmaskScope& operator=(const UmaskScope&) = delete;

  private:
    mode_t previous_;
};

// lstat() does not follow a final link, so a link gives its own status, not its target's. A
// missing path is recorded as a test failure and yields a zeroed status, so the caller goes on.
struct stat statusOf(const fs::path& path) {
    struct stat status {};
    if (lstat(path.c_str(), &status) != 0) {
        ADD_FAILURE() << "no " << path;
    }
    return status;
}

// The mask keeps the permission, set-id and sticky bits and drops the file type: a regular file's
// 0100640 becomes 0640.
mode_t modeOf(const fs::path& path) {
    return statusOf(path).st_mode & 07777;
}

// One whole replacement. commit() has to come last, since the written bytes are not to show in the
// target before it. An error of any of the three steps leaves as an exception, which callers that
// expect one catch with raisedBy().
void replace(FileSystem& files, std::string_view path, std::string_view bytes) {
    std::unique_ptr<WritableFile> file = files.openForWriting(path);
    file->write(bytes);
    file->commit();
}

// Opens without writing or committing, so a file that does open is dropped at once. No value means
// that the opening succeeded, which fails a comparison with any expected error number.
std::optional<ErrorNumber> openingError(FileSystem& files, std::string_view path) {
    const auto error = testing::raisedBy([&] { files.openForWriting(path); });
    if (!error) {
        return std::nullopt;
    }
    EXPECT_EQ(error->operation(), Operation::OpenForWriting) << path;
    return error->number();
}

// A board in a temporary folder, reached by absolute DOS paths.
class PosixFileWritingTest : public ::testing::Test {
  protected:
    PosixFileWritingTest() { fs::create_directories(bbs); }

    std::string dos(std::string_view relative) const { return board.dosPath(relative); }

    testing::TempFolder board;
    // Initialised from `board`, so it has to be declared after it.
    fs::path bbs = board.path() / "BBS";
    PosixFileSystem files;
};

// The mode of a new file is 0666 without the bits of the umask: 022 gives 0644, 077 gives 0600 and
// 002 gives 0664.
TEST_F(PosixFileWritingTest, CreatesANewFileWithTheModeOfNewFiles) {
    struct Case {
        mode_t mask;
        mode_t mode;
    };
    const std::vector<Case> cases = {{022, 0644}, {077, 0600}, {002, 0664}};
    std::set<std::string> created;
    for (const Case& c : cases) {
        // The mask is printed in decimal, so the names are NEW18.ANS, NEW63.ANS and NEW2.ANS. They
        // differ, so each round creates a file instead of replacing the last one.
        const std::string name = "NEW" + std::to_string(c.mask) + ".ANS";
        {
            UmaskScope mask(c.mask);
            replace(files, dos("BBS/" + name), "bytes\r\n");
        }
        created.insert(name);
        EXPECT_EQ(board.read("BBS/" + name), "bytes\r\n") << name;
        EXPECT_EQ(modeOf(bbs / name), c.mode) << name;
    }
    // Comparing the whole set of names also catches a temporary file left behind.
    EXPECT_EQ(testing::entryNames(bbs), created) << "only the files asked for";
}

TEST_F(PosixFileWritingTest, ReplacesAnExistingFileKeepingItsNameModeAndOwner) {
    board.write("BBS/TOPTEN.ANS", "the old bulletin, longer than the new one");
    fs::permissions(bbs / "TOPTEN.ANS", static_cast<fs::perms>(0640));
    const bool root = geteuid() == 0;
    if (root) {
        // Two different ids, neither of them root's, so a file left with root's ids or with the
        // two exchanged would show.
        ASSERT_EQ(chown((bbs / "TOPTEN.ANS").c_str(), 1234, 5678), 0);
    }

    {
        // The mode comes from the replaced file, not from the umask.
        UmaskScope mask(077);
        // The path is in lower case while the entry is in upper case; the set of names below shows
        // that the entry keeps its spelling and gets no twin.
        replace(files, dos("BBS/topten.ans"), "new");
    }
    EXPECT_EQ(board.read("BBS/TOPTEN.ANS"), "new");
    EXPECT_EQ(testing::entryNames(bbs), std::set<std::string>{"TOPTEN.ANS"});
    EXPECT_EQ(modeOf(bbs / "TOPTEN.ANS"), 0640u);
    if (root) {
        EXPECT_EQ(statusOf(bbs / "TOPTEN.ANS").st_uid, 1234u);
        EXPECT_EQ(statusOf(bbs / "TOPTEN.ANS").st_gid, 5678u);
    }
}

// An exact match wins, then a single match ignoring case; otherwise a new entry is made with the
// spelling of the path. The temporary folder has to be on a case-sensitive file system, as
// twin.txt and TWIN.TXT must exist side by side.
TEST_F(PosixFileWritingTest, ChoosesTheEntryAsReadingDoes) {
    struct Case {
        std::string path;   // below BBS
        std::string entry;  // the one that changes
    };
    const std::vector<Case> cases = {
        {"twin.txt", "twin.txt"},
        {"TWIN.TXT", "TWIN.TXT"},
        {"mixed.txt", "Mixed.Txt"},
        // Matching two entries ignoring case and neither exactly: a new file.
        {"Twin.txt", "Twin.txt"},
        {"NEW.TXT", "NEW.TXT"},
    };
    for (const Case& c : cases) {
        board.write("BBS/twin.txt", "lower");
        board.write("BBS/TWIN.TXT", "upper");
        board.write("BBS/Mixed.Txt", "mixed");
        const std::set<std::string> before = testing::entryNames(bbs);

        replace(files, dos("BBS/" + c.path), "written");
        std::set<std::string> after = before;
        // Inserting a name that is already there changes nothing, so the same comparison serves
        // for replaced and for new files.
        after.insert(c.entry);
        EXPECT_EQ(testing::entryNames(bbs), after) << c.path;
        EXPECT_EQ(board.read("BBS/" + c.entry), "written") << c.path;
        for (const char* untouched : {"twin.txt", "TWIN.TXT", "Mixed.Txt"}) {
            if (untouched != c.entry) {
                EXPECT_NE(board.read(fs::path("BBS") / untouched), "written")
                    << c.path << " changed " << untouched;
            }
        }
        // Takes away what the last two cases create, so that every round starts from the same
        // three entries. fs::remove() does not mind a missing file.
        fs::remove(bbs / "Twin.txt");
        fs::remove(bbs / "NEW.TXT");
    }
}

TEST_F(PosixFileWritingTest, ReplacesTheFileALinkLeadsToAndKeepsTheLink) {
    const fs::path real = board.path() / "real" / "TOPTEN.ANS";
    board.write("real/TOPTEN.ANS", "old");
    fs::permissions(real, static_cast<fs::perms>(0640));
    // A relative target counts from the folder that holds the link, here BBS, so "../real" is the
    // board's own folder. chain.ans reaches the file by way of this link.
    fs::create_symlink("../real/TOPTEN.ANS", bbs / "Rel.ans");
    fs::create_symlink(real, bbs / "abs.ans");
    fs::create_symlink("Rel.ans", bbs / "chain.ans");
    const std::set<std::string> links = testing::entryNames(bbs);

    for (const char* name : {"REL.ANS", "abs.ans", "chain.ans"}) {
        // The name itself is the new content, so a round cannot pass on bytes that an earlier one
        // wrote.
        replace(files, dos(std::string("BBS/") + name), name);
        EXPECT_EQ(board.read("real/TOPTEN.ANS"), name);
        EXPECT_EQ(modeOf(real), 0640u) << name;
        EXPECT_EQ(testing::entryNames(real.parent_path()), std::set<std::string>{"TOPTEN.ANS"})
            << name;
        EXPECT_EQ(testing::entryNames(bbs), links) << name;
    }
    // The names alone would not tell a link from a plain file put in its place. read_symlink()
    // throws for anything but a link, so these lines show that the links survived with their
    // targets unchanged.
    EXPECT_EQ(fs::read_symlink(bbs / "Rel.ans"), "../real/TOPTEN.ANS");
    EXPECT_EQ(fs::read_symlink(bbs / "abs.ans"), real);
    EXPECT_EQ(fs::read_symlink(bbs / "chain.ans"), "Rel.ans");
}

TEST_F(PosixFileWritingTest, CreatesTheFileADanglingLinkNames) {
    // Only the file is missing, not its folder. A link into a missing folder is refused with
    // PathNotFound in RefusesTargetsItCannotReplace.
    fs::create_directories(board.path() / "real");
    fs::create_symlink("../real/NEW.ANS", bbs / "new.ans");
    // With no old file to take the mode from, it is that of a new file: 0666 without 022 is 0644.
    UmaskScope mask(022);

    replace(files, dos("BBS/new.ans"), "first");
    EXPECT_EQ(board.read("real/NEW.ANS"), "first");
    EXPECT_EQ(modeOf(board.path() / "real/NEW.ANS"), 0644u);
    EXPECT_EQ(fs::read_symlink(bbs / "new.ans"), "../real/NEW.ANS");
    EXPECT_EQ(testing::entryNames(bbs), std::set<std::string>{"new.ans"});
}

// A kernel setting under /proc/sys, set for a test and put back after it.
class KernelSetting {
  public:
    // The old value is read before the new one is written. If it cannot be read, nothing is
    // written, as there would be nothing to put back, and written() tells the test so.
    KernelSetting(fs::path path, std::string_view value) : path_(std::move(path)) {
        std::ifstream in(path_);
        std::getline(in, previous_);
        written_ = !previous_.empty() && put(value);
    }
    // Writes only if the constructor's own write succeeded, so a setting that was not changed is
    // left alone.
    ~KernelSetting() {
        if (written_) {
            put(previous_);
        }
    }
    KernelSetting(const KernelSetting&) = delete;
    KernelSetting& operator=(const KernelSetting&) = delete;

    bool written() const { return written_; }

  private:
    bool put(std::string_view value) const {
        std::ofstream out(path_);
        out << value << '\n';
        // The stream buffers the value, and the kernel takes or refuses it only when it is really
        // written. Without the flush the result would be good even for a refused value.
        out.flush();
        return static_cast<bool>(out);
    }

    fs::path path_;
    std::string previous_;
    bool written_ = false;
};

// In a child process: `user` (root stays root), its group and no other.
bool become(uid_t user) {
    // The order matters: groups and group id go first, because they can no longer be changed once
    // the user id is given up. Real, effective and saved ids are all set, so there is no way back,
    // and this must not run in the test process itself.
    return user == 0 || (setgroups(0, nullptr) == 0 && setresgid(user, user, user) == 0 &&
                         setresuid(user, user, user) == 0);
}

// How replacing `path` as `user` ends: "written", or the error's number, and
// whether another user's link was the cause.
std::string replacedAs(uid_t user, FileSystem& files, const std::string& path) {
    // become() cannot be undone, so the attempt is made in a child and only its outcome comes back
    // as text.
    return testing::inChild([&]() -> std::string {
        if (!become(user)) {
            return "cannot become " + std::to_string(user);
        }
        const std::optional<RunError> error =
            testing::raisedBy([&] { replace(files, path, "the bulletin"); });
        if (!error) {
            return "written";
        }
        // A refused link of another user reads "70 (another user's link)", and the same number for
        // another cause reads plain "70". Anything appended makes the comparison with the expected
        // text fail.
        std::string outcome = std::to_string(static_cast<int>(error->number()));
        if (error->cause() == FailureCause::OthersLink) {
            outcome += " (another user's link)";
        }
        if (error->operation() != Operation::OpenForWriting) {
            outcome += " at another operation";
        }
        return outcome;
    });
}

// Used as plain numbers, for the user and the group alike; no account has to exist for them.
constexpr uid_t nobody = 65534;
constexpr uid_t someone = 1234;
const std::string written = "written";
const std::string othersLink = "70 (another user's link)";

// Links that someone else may have made, in a folder the runner may not write
// in: each link of a chain is followed only if the runner or root made it,
// and one that names a missing file as well.
TEST_F(PosixFileWritingTest, FollowsOnlyTheLinksOfTheUserOrOfRoot) {
    if (geteuid() != 0) {
        GTEST_SKIP() << "needs root to give links their owners and to run as another user";
    }
    // The child that runs as another user has to pass through the board's folder to reach anything
    // in it.
    fs::permissions(board.path(), static_cast<fs::perms>(0755));
    const fs::path real = board.path() / "real";
    struct Case {
        const char* name;
        uid_t runner;
        std::vector<uid_t> chain;  // the links' owners, from the bulletin's on
        bool dangling;             // the last link names a missing file
        // A reference, so it has to name a string that outlives the table, as the two constants
        // above do. A literal would leave it bound to a temporary that is gone before the loop
        // runs.
        const std::string& outcome;
    };
    const std::vector<Case> cases = {
        {"root's link, run as root", 0, {0}, false, written},
        {"another user's link, run as root", 0, {nobody}, false, othersLink},
        {"the user's own link", nobody, {nobody}, false, written},
        {"root's link", nobody, {0}, false, written},
        {"another user's link", nobody, {someone}, false, othersLink},
        {"a chain of the user's and root's links", nobody, {nobody, 0, nobody}, false, written},
        {"a chain that ends in another user's link",
         nobody,
         {nobody, 0, someone},
         false,
         othersLink},
        {"a chain that starts with another user's link",
         nobody,
         {someone, nobody},
         false,
         othersLink},
        {"the user's dangling link", nobody, {nobody}, true, written},
        {"another user's dangling link", nobody, {someone}, true, othersLink},
        {"a chain that ends in another user's dangling link",
         nobody,
         {0, someone},
         true,
         othersLink},
    };
    for (const Case& c : cases) {
        fs::remove_all(real);
        fs::remove_all(bbs);
        fs::create_directories(bbs);
        fs::create_directories(real);
        // The runner owns the folder of the target and may make the new file there. BBS was just
        // created by root and stays root's.
        ASSERT_EQ(chown(real.c_str(), c.runner, c.runner), 0);
        if (!c.dangling) {
            board.write("real/TOPTEN.ANS", "the runner's own");
            ASSERT_EQ(chown((real / "TOPTEN.ANS").c_str(), c.runner, c.runner), 0);
        }
        // L0 -> L1 -> ... -> real/TOPTEN.ANS
        for (std::size_t i = 0; i < c.chain.size(); ++i) {
            // The owners {nobody, 0, someone} give L0 of nobody, L1 of root and L2 of someone, and
            // L2 names real/TOPTEN.ANS. The replacement starts at L0.
            const fs::path link = bbs / ("L" + std::to_string(i));
            fs::create_symlink(
                i + 1 < c.chain.size() ? bbs / ("L" + std::to_string(i + 1)) : real / "TOPTEN.ANS",
                link);
            // lchown() changes the link itself; chown() would follow it and change the target, or
            // fail where the chain dangles.
            ASSERT_EQ(lchown(link.c_str(), c.chain[i], c.chain[i]), 0);
        }
        const std::set<std::string> links = testing::entryNames(bbs);

        EXPECT_EQ(replacedAs(c.runner, files, dos("BBS/L0")), c.outcome) << c.name;
        if (c.outcome == written) {
            EXPECT_EQ(board.read("real/TOPTEN.ANS"), "the bulletin") << c.name;
        } else if (c.dangling) {
            // A refused dangling link must not have created the file that it names.
            EXPECT_EQ(testing::entryNames(real), std::set<std::string>{}) << c.name;
        } else {
            EXPECT_EQ(board.read("real/TOPTEN.ANS"), "the runner's own") << c.name;
        }
        EXPECT_EQ(testing::entryNames(bbs), links) << c.name;
        // A plain file renamed over a link would keep the link's name, so the kind of each entry
        // is checked too.
        for (const std::string& link : links) {
            EXPECT_TRUE(fs::is_symlink(bbs / link)) << c.name << ": " << link;
        }
    }
}

// A link in a sticky folder that anyone may write in (as /tmp is): with
// fs.protected_symlinks on, the kernel follows one of another user's only
// where the folder's owner owns it too, and so does the program, even for a
// link of root's.
TEST_F(PosixFileWritingTest, FollowsALinkInAStickyFolderOnlyAsTheKernelWould) {
    if (geteuid() != 0) {
        GTEST_SKIP() << "needs root to give links their owners and to run as another user";
    }
    fs::permissions(board.path(), static_cast<fs::perms>(0755));
    const fs::path shared = board.path() / "shared";
    fs::create_directories(shared);
    // Sticky and writable by anyone, the two conditions under which fs.protected_symlinks applies
    // to the links of a folder.
    fs::permissions(shared, static_cast<fs::perms>(01777));
    const fs::path runners = board.path() / "runners";
    fs::create_directories(runners);
    // Owned by the user who runs the replacement, so that a refusal comes from the link and not
    // from a folder closed to the runner.
    ASSERT_EQ(chown(runners.c_str(), nobody, nobody), 0);

    struct Case {
        const char* name;
        bool protectedLinks;  // fs.protected_symlinks
        uid_t folderOwner;
        uid_t linkOwner;
        const char* linkTo;  // below `runners`
        std::string outcome;
    };
    // The first case is refused with a plain 70, without the mention of another user's link, since
    // root's links are otherwise followed. The same link passes when the folder is root's too, and
    // when the setting is off.
    const std::vector<Case> cases = {
        {"root's link in another user's folder", true, someone, 0, "SHADOW", "70"},
        {"root's dangling link in another user's folder", true, someone, 0, "NEWFILE", "70"},
        {"root's link in root's folder", true, 0, 0, "SHADOW", written},
        {"the user's own link in another user's folder", true, someone, nobody, "SHADOW", written},
        {"root's link in another user's folder, links unprotected", false, someone, 0, "SHADOW",
         written},
    };
    for (const Case& c : cases) {
        // Lives for one round, so the machine's own value is back before the next round reads it,
        // and also when an assertion below ends the test.
        const KernelSetting setting("/proc/sys/fs/protected_symlinks",
                                    c.protectedLinks ? "1" : "0");
        ASSERT_TRUE(setting.written()) << "cannot set fs.protected_symlinks";
        ASSERT_EQ(chown(shared.c_str(), c.folderOwner, c.folderOwner), 0);
        board.write("runners/SHADOW", "the runner's own");
        ASSERT_EQ(chown((runners / "SHADOW").c_str(), nobody, nobody), 0);
        // Keeps the case of the dangling link dangling, whatever earlier rounds have left.
        fs::remove(runners / "NEWFILE");
        const fs::path link = shared / "TOPTEN.ANS";
        fs::remove(link);
        fs::create_symlink(runners / c.linkTo, link);
        ASSERT_EQ(lchown(link.c_str(), c.linkOwner, c.linkOwner), 0);

        EXPECT_EQ(replacedAs(nobody, files, dos("shared/TOPTEN.ANS")), c.outcome) << c.name;
        if (c.outcome == written) {
            EXPECT_EQ(board.read(fs::path("runners") / c.linkTo), "the bulletin") << c.name;
        } else {
            EXPECT_EQ(board.read("runners/SHADOW"), "the runner's own") << c.name;
            EXPECT_FALSE(fs::exists(runners / "NEWFILE")) << c.name;
        }
        EXPECT_TRUE(fs::is_symlink(link)) << c.name;
        EXPECT_EQ(testing::entryNames(shared), std::set<std::string>{"TOPTEN.ANS"}) << c.name;
    }
}

// The bulletin's link swapped for another user's over and over while runs
// follow it: each run follows the link whose owner it checked, or refuses it,
// and never one put in its place in between.
TEST_F(PosixFileWritingTest, FollowsOnlyTheLinkWhoseOwnerItChecked) {
    if (geteuid() != 0) {
        GTEST_SKIP() << "needs root to give a link another owner";
    }
    board.write("real/TOPTEN.ANS", "root's bulletin");
    board.write("real/VICTIM", "not a bulletin");
    const fs::path link = bbs / "TOPTEN.ANS";
    const fs::path spare = bbs / "SPARE";
    // The test runs as root, so this link is root's and may be followed; only the spare one is
    // given to another user below.
    fs::create_symlink(board.path() / "real/TOPTEN.ANS", link);
    fs::create_symlink(board.path() / "real/VICTIM", spare);
    ASSERT_EQ(lchown(spare.c_str(), nobody, nobody), 0);

    std::atomic<bool> done = false;
    std::thread swapper([&] {
        while (!done) {
            // RENAME_EXCHANGE swaps the two names in one step, so TOPTEN.ANS exists at every
            // moment, as one link or the other. A plain rename would consume one of them.
            renameat2(AT_FDCWD, link.c_str(), AT_FDCWD, spare.c_str(), RENAME_EXCHANGE);
        }
    });
    int followed = 0;
    int refused = 0;
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(500);
    while (std::chrono::steady_clock::now() < end) {
        const std::optional<RunError> error =
            testing::raisedBy([&] { replace(files, dos("BBS/TOPTEN.ANS"), "the bulletin"); });
        if (!error) {
            ++followed;
        } else if (error->cause() == FailureCause::OthersLink) {
            ++refused;
        } else {
            // Only the two outcomes above are expected; any other error, such as a missing file,
            // is a failure of the test.
            ADD_FAILURE() << error->what();
        }
    }
    // Must be set before the join, as the thread loops until it sees it.
    done = true;
    swapper.join();

    EXPECT_EQ(board.read("real/VICTIM"), "not a bulletin")
        << "written through another user's link, " << followed << " runs of " << followed + refused
        << " followed a link";
    // Both outcomes have to occur, or the swaps and the runs did not really meet and the untouched
    // VICTIM would prove little.
    EXPECT_GT(followed, 0);
    EXPECT_GT(refused, 0);
}

// A replacement is a new file: the bulletin's other names keep the old one.
TEST_F(PosixFileWritingTest, TheOtherHardLinksOfABulletinKeepTheOldContent) {
    board.write("BBS/TOPTEN.ANS", "old");
    fs::create_hard_link(bbs / "TOPTEN.ANS", bbs / "ALSO.ANS");

    replace(files, dos("BBS/TOPTEN.ANS"), "new");
    EXPECT_EQ(board.read("BBS/TOPTEN.ANS"), "new");
    EXPECT_EQ(board.read("BBS/ALSO.ANS"), "old");
    // Both names shared one file with a count of 2. Each count of 1 shows that TOPTEN.ANS now
    // names a file of its own.
    EXPECT_EQ(fs::hard_link_count(bbs / "TOPTEN.ANS"), 1u);
    EXPECT_EQ(fs::hard_link_count(bbs / "ALSO.ANS"), 1u);
}

TEST_F(PosixFileWritingTest, RefusesTargetsItCannotReplace) {
    board.write("BBS/callers.log", "log");
    fs::create_directories(bbs / "Sub");
    fs::create_symlink("Sub", bbs / "tofolder");
    // The target of this link ends in a slash, so the folder is named in another form than by the
    // link above.
    fs::create_symlink("../BBS/Sub/", bbs / "toslash");
    fs::create_symlink("../missing/X.ANS", bbs / "nowhere");
    fs::create_symlink("loop2", bbs / "loop1");
    fs::create_symlink("loop1", bbs / "loop2");
    // A blocking open of a FIFO for writing waits for a reader, and there is none here, so an
    // opening done that way would hang the test.
    ASSERT_EQ(mkfifo((bbs / "PIPE").c_str(), 0644), 0);
    const std::set<std::string> before = testing::entryNames(bbs);

    struct Case {
        std::string path;  // below the board; empty for the empty path
        ErrorNumber error;
    };
    using E = ErrorNumber;
    const std::vector<Case> cases = {
        {"", E::BadFileNameOrNumber},
        {"BBS/a*b.ans", E::BadFileName},
        {"BBS/a.b.c", E::BadFileName},
        {"nothere/TOPTEN.ANS", E::PathNotFound},
        {"BBS/callers.log/x", E::PathNotFound},
        {"BBS/nowhere", E::PathNotFound},
        {"BBS", E::PathFileAccessError},
        {"BBS/sub", E::PathFileAccessError},
        {"BBS/", E::PathFileAccessError},
        {"BBS/tofolder", E::PathFileAccessError},
        {"BBS/toslash", E::PathFileAccessError},
        {"BBS/PIPE", E::PathFileAccessError},
        {"BBS/loop1", E::TooManyFiles},
    };
    for (const Case& c : cases) {
        // The empty path is passed as it is, since dos() is there to make paths on the board.
        EXPECT_EQ(openingError(files, c.path.empty() ? "" : dos(c.path)), c.error) << c.path;
    }
    // A refusal must leave no trace, neither a temporary file nor the file that was asked for.
    EXPECT_EQ(testing::entryNames(bbs), before) << "nothing is created";
    EXPECT_EQ(testing::entryNames(bbs / "Sub"), std::set<std::string>{});
}

// Holds a lock on a file in a child process until destroyed.
class LockInAnotherProcess {
  public:
    // A process does not conflict with its own fcntl() locks, so the lock has to be held by
    // another one. The child reports over `ready` whether it got the lock, and the constructor
    // waits for that answer; the child then keeps the lock until `release` is closed.
    LockInAnotherProcess(const fs::path& file, short type) {
        int ready[2];
        int release[2];
        if (pipe(ready) != 0 || pipe(release) != 0) {
            throw std::runtime_error("no pipe");
        }
        pid_ = fork();
        if (pid_ == 0) {
            // Only the parent may hold the release end, or closing it would not wake us.
            close(ready[0]);
            close(release[1]);
            // Open for both reading and writing, since a read lock needs the one and a write lock
            // the other.
            const int fd = open(file.c_str(), O_RDWR);
            // Start and length stay zero, which means the whole file, however long it grows.
            struct flock lock {};
            lock.l_type = type;
            lock.l_whence = SEEK_SET;
            const char answer = (fd >= 0 && fcntl(fd, F_SETLK, &lock) == 0) ? 'y' : 'n';
            char ignored;
            // No byte is ever sent over `release`: the read returns 0 once the parent closes its
            // end, and that is the signal to finish.
            if (::write(ready[1], &answer, 1) != 1 || ::read(release[0], &ignored, 1) < 0) {
                _exit(1);
            }
            // _exit() skips the exit handlers and the stdio buffers that the child copied from the
            // test process.
            _exit(0);
        }
        // With the parent's copy of the write end closed, the read below meets the end of the pipe
        // if the child dies without an answer, and locked() is then false.
        close(ready[1]);
        close(release[0]);
        release_ = UniqueFd(release[1]);
        char answer = 'n';
        locked_ = ::read(ready[0], &answer, 1) == 1 && answer == 'y';
        close(ready[0]);
    }
    ~LockInAnotherProcess() {
        // Closing the pipe comes before the wait, or the child would never wake and waitpid()
        // would hang. Once it returns, the child is gone and the kernel has dropped its lock.
        release_.reset();
        int status = 0;
        waitpid(pid_, &status, 0);
    }
    LockInAnotherProcess(const LockInAnotherProcess&) = delete;
    LockInAnotherProcess& operator=(const LockInAnotherProcess&) = delete;

    bool locked() const { return locked_; }

  private:
    pid_t pid_ = -1;
    UniqueFd release_;
    bool locked_ = false;
};

TEST_F(PosixFileWritingTest, RefusesATargetAnotherProgramHoldsALockOn) {
    const fs::path target = bbs / "TOPTEN.ANS";
    board.write("BBS/TOPTEN.ANS", "old");
    {
        // A caller's terminal program reading the bulletin.
        LockInAnotherProcess reader(target, F_RDLCK);
        ASSERT_TRUE(reader.locked());
        EXPECT_EQ(openingError(files, dos("BBS/topten.ans")), ErrorNumber::PermissionDenied);
    }
    {
        // A lock on another open description of the file, as an emulator may take.
        UniqueFd other(open(target.c_str(), O_RDWR | O_CLOEXEC));
        // An open file description lock belongs to the description, not to the process, so it
        // conflicts with other openings in this same process. F_OFD_SETLK requires l_pid to be 0,
        // which the braces see to.
        struct flock lock {};
        lock.l_type = F_WRLCK;
        lock.l_whence = SEEK_SET;
        // One byte at offset 10, past the end of the three bytes "old": a lock on any part of the
        // range counts, even beyond the content.
        lock.l_start = 10;
        lock.l_len = 1;
        ASSERT_EQ(fcntl(other.get(), F_OFD_SETLK, &lock), 0);
        EXPECT_EQ(openingError(files, dos("BBS/TOPTEN.ANS")), ErrorNumber::PermissionDenied);
    }
    EXPECT_EQ(board.read("BBS/TOPTEN.ANS"), "old");
    EXPECT_EQ(testing::entryNames(bbs), std::set<std::string>{"TOPTEN.ANS"});

    // Closing `other` at the end of its block dropped the second lock, as the first went with its
    // process.
    replace(files, dos("BBS/TOPTEN.ANS"), "new");
    EXPECT_EQ(board.read("BBS/TOPTEN.ANS"), "new") << "once the locks are gone";
}

TEST_F(PosixFileWritingTest, RefusesWhatTheProcessMayNotWrite) {
    if (geteuid() == 0) {
        GTEST_SKIP() << "root may write any file and folder";
    }
    board.write("BBS/READONLY.ANS", "kept");
    fs::permissions(bbs / "READONLY.ANS", static_cast<fs::perms>(0444));
    board.write("closed/TOPTEN.ANS", "kept");
    // Comes after the bulletin is written, as the folder takes no new file from here on.
    fs::permissions(board.path() / "closed", static_cast<fs::perms>(0555));

    EXPECT_EQ(openingError(files, dos("BBS/readonly.ans")), ErrorNumber::PathFileAccessError);
    // Nothing may be made in the folder, and there is nothing to write in place.
    EXPECT_EQ(openingError(files, dos("closed/NEW.ANS")), ErrorNumber::PathFileAccessError);

    // Opened again so that the temporary folder can be removed; deleting an entry needs write
    // permission on its folder.
    fs::permissions(board.path() / "closed", static_cast<fs::perms>(0755));
    EXPECT_EQ(board.read("BBS/READONLY.ANS"), "kept");
    EXPECT_EQ(board.read("closed/TOPTEN.ANS"), "kept");
    EXPECT_EQ(testing::entryNames(board.path() / "closed"), std::set<std::string>{"TOPTEN.ANS"});
}

// A folder that takes no new file from the process, holding a bulletin that
// it may write: the bulletin is written over, as the same file.
TEST_F(PosixFileWritingTest, WritesInPlaceInAFolderItMayNotWriteIn) {
    if (geteuid() == 0) {
        GTEST_SKIP() << "root may write in any folder";
    }
    const fs::path closed = board.path() / "closed";
    board.write("closed/TOPTEN.ANS", "the old bulletin, longer than the new one");
    // A second name of the same file tells writing in place from replacing: it shows the new bytes
    // only if the old file itself was written.
    fs::create_hard_link(closed / "TOPTEN.ANS", closed / "ALSO.ANS");
    fs::permissions(closed / "TOPTEN.ANS", static_cast<fs::perms>(0640));
    const struct stat before = statusOf(closed / "TOPTEN.ANS");
    fs::permissions(closed, static_cast<fs::perms>(0555));

    // Taken step by step instead of by replace(), to look at the file between the writes and the
    // commit.
    std::unique_ptr<WritableFile> file = files.openForWriting(dos("closed/topten.ans"));
    file->write(std::string_view("new "));
    // The two writes join to the 12 bytes "new bulletin". The old text has 41, so the commit also
    // has to cut off the last 29.
    file->write(std::string_view("bulletin"));
    EXPECT_EQ(board.read("closed/TOPTEN.ANS"), "the old bulletin, longer than the new one")
        << "written before commit";
    file->commit();

    fs::permissions(closed, static_cast<fs::perms>(0755));
    EXPECT_EQ(board.read("closed/TOPTEN.ANS"), "new bulletin");
    EXPECT_EQ(board.read("closed/ALSO.ANS"), "new bulletin") << "the same file";
    // The same inode number as before: the file was kept, not exchanged for a new one under its
    // name.
    EXPECT_EQ(statusOf(closed / "TOPTEN.ANS").st_ino, before.st_ino);
    EXPECT_EQ(modeOf(closed / "TOPTEN.ANS"), 0640u);
    EXPECT_EQ(testing::entryNames(closed), (std::set<std::string>{"ALSO.ANS", "TOPTEN.ANS"}));
}

}  // namespace
}  // namespace bramwick
