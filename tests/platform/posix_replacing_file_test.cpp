/*
 * Tests that writing a file over an existing one is all or nothing, against real Linux folders,
 * mounts and users. Each test leaves an old bulletin, opens it through PosixFileSystem by its DOS
 * path, writes, and then either commits or drops the file; afterwards it looks at content, folder
 * entries, mode and attributes. Steps that cannot be undone in the test process, such as refusing
 * a system call or giving up root, run in a child that returns a text, empty for success. The new
 * file has to be dropped or committed before the folder is checked for leftovers.
 */
#include "platform/posix/posix_replacing_file.hpp"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/posix/posix_file_system.hpp"
#include "platform/posix/unique_fd.hpp"
#include "platform/run_error.hpp"
#include "support/child_check.hpp"
#include "support/raised_by.hpp"
#include "support/refused_call.hpp"
#include "support/temp_folder.hpp"
#include "support/tiny_disk.hpp"

namespace bramwick {
namespace {

namespace fs = std::filesystem;

// The implicit conversion to string_view ends a literal before its terminating zero, so that the
// zero is not written to the file.
void write(WritableFile& file, std::string_view bytes) {
    file.write(bytes);
}

using testing::inChild;
using testing::raisedBy;

std::string manyLines(std::size_t bytes) {
    std::string text;
    for (int i = 0; text.size() < bytes; ++i) {
        text += "line " + std::to_string(i) + "\r\n";
    }
    return text;
}

// Members are initialized in the order declared: `bbs` is built from board.path(), so `board` must
// stay before it. GoogleTest makes a new fixture for each test, so no bulletin passes from one
// test to the next.
class ReplacingFileTest : public ::testing::Test {
  protected:
    ReplacingFileTest() { board.write("BBS/TOPTEN.ANS", "the previous bulletin\r\n"); }

    std::string dos(std::string_view relative) const { return board.dosPath(relative); }

    testing::TempFolder board;
    fs::path bbs = board.path() / "BBS";
    PosixFileSystem files;
};

// Reads the attribute of the entry itself, not of a link's target. A failure comes back as a text
// with the reason, which keeps a missing attribute apart from an empty one and shows up in the
// failed comparison. A value over 4096 bytes counts as a failure.
std::string attribute(const fs::path& file, const char* name) {
    std::string value(4096, '\0');
    const ssize_t size = lgetxattr(file.c_str(), name, value.data(), value.size());
    value.resize(size < 0 ? 0 : static_cast<std::size_t>(size));
    return size < 0 ? "(none: " + std::string(std::strerror(errno)) + ")" : value;
}

std::set<std::string> attributeNames(const fs::path& file) {
    std::string names(4096, '\0');
    const ssize_t size = llistxattr(file.c_str(), names.data(), names.size());
    std::set<std::string> list;
    // The kernel returns the names one after another, each ended by a zero. For "user.a\0user.b\0"
    // the size is 14 and `at` goes 0, 7, 14, where the loop ends. A file without attributes gives
    // size 0 and an empty set.
    for (std::size_t at = 0; size > 0 && at < static_cast<std::size_t>(size);
         at = names.find('\0', at) + 1) {
        list.insert(names.c_str() + at);
    }
    return list;
}

// ASSERT_EQ needs a function returning void, and on failure it leaves this function alone: the
// caller goes on, with the test already marked as failed.
void setAttribute(const fs::path& file, const char* name, std::string_view value) {
    ASSERT_EQ(lsetxattr(file.c_str(), name, value.data(), value.size(), 0), 0)
        << name << ": " << std::strerror(errno);
}

// A POSIX ACL as the kernel keeps it in system.posix_acl_access: a version,
// then (tag, permissions, id) for each entry, in the kernel's order.
std::string aclValue(std::initializer_list<std::array<std::uint32_t, 3>> entries) {
    std::string value;
    // Puts the lowest byte first whatever the order of the machine: put(2, 4) appends 02 00 00 00.
    const auto put = [&](std::uint32_t number, int bytes) {
        for (int i = 0; i < bytes; ++i) {
            value += static_cast<char>((number >> (8 * i)) & 0xFF);
        }
    };
    put(2, 4);
    // Each entry takes 2 + 2 + 4 = 8 bytes after the 4 of the version, so the five entries of
    // boardUserMayRead make a value of 44 bytes.
    for (const auto& [tag, permissions, id] : entries) {
        put(tag, 2);
        put(permissions, 2);
        put(id, 4);
    }
    return value;
}

// Stands in the ID field of entries that name no particular user or group; here the entries with
// tag 0x02 are the ones with a real ID.
constexpr std::uint32_t noId = 0xFFFFFFFF;
// Owner rw, user 65534 (the board's user) r, group r, mask r, others nothing.
const std::string boardUserMayRead = aclValue(
    {{0x01, 6, noId}, {0x02, 4, 65534}, {0x04, 4, noId}, {0x10, 4, noId}, {0x20, 0, noId}});

// Goes through the same replacement twice, with an unnamed new file and with one that has a hidden
// name from the start, since the two reach the bulletin's place by different ways.
TEST_F(ReplacingFileTest, KeepsTheOldContentUntilCommitAndShowsNoHalfWrittenFile) {
    const fs::path target = bbs / "TOPTEN.ANS";
    // 0640 differs from the 0644 that a common umask gives a new file, so a mode that was not
    // carried over is noticed. Mode and attribute are set once, before the loop, while the content
    // is put back for each case.
    fs::permissions(target, static_cast<fs::perms>(0640));
    setAttribute(target, "user.board", "callers");
    struct Case {
        const char* name;
        bool unnamed;  // false: the file system makes no unnamed file
    };
    for (const Case c : {Case{"unnamed", true}, Case{"named", false}}) {
        board.write("BBS/TOPTEN.ANS", "the previous bulletin\r\n");
        // A seccomp filter cannot be taken off again, so it is set in a child and ends with it. A
        // failed EXPECT in a forked child would not reach the parent's results, hence the returned
        // text.
        const std::string failure = inChild([&]() -> std::string {
            if (!c.unnamed && !testing::refuseUnnamedFiles()) {
                return "no seccomp filter";
            }
            const std::string bytes = manyLines(300 * 1024);
            std::unique_ptr<WritableFile> file = files.openForWriting(dos("BBS/TOPTEN.ANS"));
            write(*file, bytes);
            write(*file, "last\r\n");
            if (board.read("BBS/TOPTEN.ANS") != "the previous bulletin\r\n") {
                return "the old content went before commit";
            }
            const std::set<std::string> writing = testing::entryNames(bbs);
            // While writing, an unnamed file must leave one entry in the folder, the bulletin, and
            // a named one two. The set is sorted and '.' comes before 'T', so begin() is the
            // hidden file when there is one.
            if (c.unnamed ? writing.size() != 1
                          : writing.size() != 2 || !writing.begin()->starts_with(".TOPTEN.ANS.")) {
                return "in the folder while writing: " + *writing.begin();
            }
            file->commit();
            if (board.read("BBS/TOPTEN.ANS") != bytes + "last\r\n") {
                return "not the bytes written, whole";
            }
            return {};
        });
        EXPECT_EQ(failure, "") << c.name;
        EXPECT_EQ(testing::entryNames(bbs), std::set<std::string>{"TOPTEN.ANS"}) << c.name;
        EXPECT_EQ(fs::status(target).permissions(), static_cast<fs::perms>(0640)) << c.name;
        EXPECT_EQ(attribute(target, "user.board"), "callers") << c.name;
    }
}

TEST_F(ReplacingFileTest, TheNewFileTakesTheOldOnesAttributesAndAcl) {
    const fs::path target = bbs / "TOPTEN.ANS";
    // The length must be given: without it the string would end at the first zero and be empty.
    // The bytes are 3 escapes and the 6 of " value", which makes 9.
    const std::string binary("\0\x01\xFF value", 9);
    struct Case {
        const char* name;
        std::vector<std::pair<const char*, std::string>> attributes;  // of the old file
        mode_t mode;                                                  // of the old file, at last
        bool folderAcl;  // the folder gives new files an ACL by default
    };
    const std::vector<Case> cases = {
        {"user attributes", {{"user.board", "callers"}, {"user.binary", binary}}, 0644, false},
        {"an ACL", {{"system.posix_acl_access", boardUserMayRead}}, 0640, false},
        {"an ACL and attributes",
         {{"system.posix_acl_access", boardUserMayRead}, {"user.board", "callers"}},
         0640,
         true},
        {"no ACL in a folder that gives one", {}, 0600, true},
    };
    for (const Case& c : cases) {
        board.write("BBS/TOPTEN.ANS", "the previous bulletin\r\n");
        // The mode is set before the attributes because changing it on a file with an ACL would
        // rewrite the ACL's mask.
        fs::permissions(target, static_cast<fs::perms>(c.mode));
        for (const auto& [name, value] : c.attributes) {
            setAttribute(target, name, value);
        }
        // A default ACL works on files made after it was set, so the old bulletin is untouched and
        // just the new file inherits. In the last case that inherited ACL, with its entry for user
        // 1234, has to go again, or the replaced bulletin would be open to more users than before.
        if (c.folderAcl) {
            setAttribute(bbs, "system.posix_acl_default",
                         aclValue({{0x01, 6, noId},
                                   {0x02, 6, 1234},
                                   {0x04, 6, noId},
                                   {0x10, 6, noId},
                                   {0x20, 6, noId}}));
        }
        // Compared as a whole list, so that an attribute gained is noticed as well as one lost,
        // and one the system itself gives files is allowed for.
        const std::set<std::string> names = attributeNames(target);
        // With an ACL the group bits of the mode show the mask. boardUserMayRead has owner 6, mask
        // 4 and others 0, which is 0640, so `mode` in the table must agree with the ACL beside it.
        ASSERT_EQ(fs::status(target).permissions(), static_cast<fs::perms>(c.mode)) << c.name;

        std::unique_ptr<WritableFile> file = files.openForWriting(dos("BBS/TOPTEN.ANS"));
        write(*file, "the new bulletin\r\n");
        file->commit();

        EXPECT_EQ(board.read("BBS/TOPTEN.ANS"), "the new bulletin\r\n") << c.name;
        EXPECT_EQ(attributeNames(target), names) << c.name;
        for (const auto& [name, value] : c.attributes) {
            EXPECT_EQ(attribute(target, name), value) << c.name << ": " << name;
        }
        EXPECT_EQ(fs::status(target).permissions(), static_cast<fs::perms>(c.mode)) << c.name;
        // The next case needs a folder without a default ACL and a bulletin without attributes. In
        // cases that set no default ACL this call fails, which does no harm.
        removexattr(bbs.c_str(), "system.posix_acl_default");
        fs::remove(target);
    }
}

// The board's user replaces a bulletin that root gave attributes only root
// may set: those are passed over, the others kept.
TEST_F(ReplacingFileTest, PassesOverAttributesOnlyRootMaySet) {
    if (geteuid() != 0) {
        GTEST_SKIP() << "needs root to set the attributes and to become another user";
    }
    const fs::path target = bbs / "TOPTEN.ANS";
    setAttribute(target, "user.board", "callers");
    // The two are met differently: an ordinary user can see the security attribute but not set it
    // on the new file, while trusted ones are not even listed for him.
    setAttribute(target, "security.bramwick", "root's");
    setAttribute(target, "trusted.bramwick", "root's");
    // The folders change owner too, because the child must be able to make its new file in `bbs`
    // and rename it there once it is no longer root.
    for (const fs::path& path : {board.path(), bbs, target}) {
        ASSERT_EQ(chown(path.c_str(), 65534, 65534), 0);
    }
    const std::string failure = inChild([&]() -> std::string {
        // The group goes first: after the user ID is given up the process may no longer change its
        // group.
        if (setresgid(65534, 65534, 65534) != 0 || setresuid(65534, 65534, 65534) != 0) {
            return "cannot become nobody";
        }
        std::unique_ptr<WritableFile> file = files.openForWriting(dos("BBS/TOPTEN.ANS"));
        write(*file, "the new bulletin\r\n");
        file->commit();
        return {};
    });
    EXPECT_EQ(failure, "");
    EXPECT_EQ(board.read("BBS/TOPTEN.ANS"), "the new bulletin\r\n");
    EXPECT_EQ(attributeNames(target), std::set<std::string>{"user.board"});
    EXPECT_EQ(attribute(target, "user.board"), "callers");
}

// A shared folder with the sticky bit (1777, as /tmp; root's) and in it a
// bulletin of another user that anyone may write: the kernel lets the board's
// user make a file there but not put it over another's.
class StickyFolderTest : public ReplacingFileTest {
  protected:
    // Neither root nor 65534, so that for the child, running as 65534, the bulletin belongs to
    // somebody else.
    static constexpr uid_t owner = 1234;  // the bulletin's
    // The length matters: this is 48 bytes and the new bulletin 18, so writing in place without
    // cutting the file would leave 30 old bytes at its end.
    static constexpr const char* previous = "the previous bulletin, longer than the new one\r\n";

    StickyFolderTest() {
        // The child is another user and must be able to pass through this folder to reach
        // `shared`. The modes are set by fs::permissions, which the umask does not touch.
        fs::permissions(board.path(), static_cast<fs::perms>(0755));
        fs::create_directory(shared);
        fs::permissions(shared, static_cast<fs::perms>(01777));
    }

    // Run again for each case, since the one before has changed the content. Owner and mode are
    // set as root: once the child is nobody it could do neither.
    void leaveBulletin() const {
        board.write("shared/TOPTEN.ANS", previous);
        ASSERT_EQ(chown(target.c_str(), owner, owner), 0);
        fs::permissions(target, static_cast<fs::perms>(0666));
    }

    // In a child: nobody, with root as the saved user ID alone, so that the
    // owner's part can be played too.
    static bool becomeNobody() {
        // With an effective ID other than 0 the kernel applies the sticky bit's rule to the
        // process; the saved ID 0 lets a later seteuid(0) succeed.
        return setresgid(65534, 65534, 65534) == 0 && setresuid(65534, 65534, 0) == 0;
    }

    // `target` is built from `shared`, so the order of these two must stay.
    fs::path shared = board.path() / "shared";
    fs::path target = shared / "TOPTEN.ANS";
};

// The bulletin is written in place instead, as the same file, and no file of
// the run is left beside it, whether the refusal came at the rename or when
// the unnamed file was to get its hidden name.
TEST_F(StickyFolderTest, AnotherUsersBulletinIsWrittenInPlace) {
    if (geteuid() != 0) {
        GTEST_SKIP() << "needs root to give the bulletin an owner and to become another user";
    }
    struct Case {
        const char* name;
        bool unnamed;  // false: the new file has a hidden name from the start
        bool hiddenNameRefused;
    };
    // In the first case the unnamed file gets its hidden name and the rename over the bulletin is
    // refused. In the third, linkat, the call that names an unnamed file, is refused already, so
    // there is no hidden file to rename.
    const std::vector<Case> cases = {
        {"the rename refused", true, false},
        {"the rename of a hidden file refused", false, false},
        {"the hidden name refused", true, true},
    };
    for (const Case& c : cases) {
        leaveBulletin();
        struct stat before {};
        ASSERT_EQ(lstat(target.c_str(), &before), 0);

        const std::string failure = inChild([&]() -> std::string {
            if (!becomeNobody()) {
                return "cannot become nobody";
            }
            if ((!c.unnamed && !testing::refuseUnnamedFiles()) ||
                (c.hiddenNameRefused && !testing::refuseSystemCall(SYS_linkat, EPERM))) {
                return "no seccomp filter";
            }
            std::unique_ptr<WritableFile> file = files.openForWriting(dos("shared/TOPTEN.ANS"));
            write(*file, "the new bulletin\r\n");
            file->commit();
            // Before the file is dropped: commit() itself leaves nothing of the run.
            return testing::entryNames(shared) == std::set<std::string>{"TOPTEN.ANS"}
                       ? ""
                       : "a file of the run left beside the bulletin";
        });
        EXPECT_EQ(failure, "") << c.name;
        EXPECT_EQ(board.read("shared/TOPTEN.ANS"), "the new bulletin\r\n") << c.name;
        struct stat after {};
        ASSERT_EQ(lstat(target.c_str(), &after), 0);
        // A rename would have put another inode under the name; the same number shows that the
        // bytes went into the existing file. Its owner and mode therefore stay too.
        EXPECT_EQ(after.st_ino, before.st_ino) << c.name << ": not the same file";
        EXPECT_EQ(after.st_uid, owner) << c.name;
        EXPECT_EQ(after.st_mode & 07777, 0666u) << c.name;
    }
}

// Writing in place goes only to the file opened before the first byte was
// written: a link to a file of the board's user, put in the bulletin's place
// by its owner meanwhile, leads the bytes nowhere, and the refusal stands.
TEST_F(StickyFolderTest, ALinkPutInTheBulletinsPlaceLeadsTheBytesNowhere) {
    if (geteuid() != 0) {
        GTEST_SKIP() << "needs root to give the bulletin an owner and to become another user";
    }
    leaveBulletin();
    // The file belongs to the child's user, so a write through the link would succeed and be seen.
    // Had it been unwritable, the test would pass even if the link were followed.
    const fs::path nobodys = board.path() / "NOBODYS.TXT";
    board.write("NOBODYS.TXT", "nobody's own\r\n");
    ASSERT_EQ(chown(nobodys.c_str(), 65534, 65534), 0);

    const std::string failure = inChild([&]() -> std::string {
        if (!becomeNobody()) {
            return "cannot become nobody";
        }
        std::unique_ptr<WritableFile> file = files.openForWriting(dos("shared/TOPTEN.ANS"));
        write(*file, "the new bulletin\r\n");
        // The owner's part.
        if (seteuid(0) != 0) {
            return "cannot act as the owner";
        }
        // The bulletin is moved, not deleted, so the file opened at the start still exists and can
        // be checked: it must keep its old content as well.
        fs::rename(target, shared / "MOVED.ANS");
        fs::create_symlink(nobodys, target);
        // lchown changes the link itself, where chown would give away nobody's file. The effective
        // ID goes back to 65534 before commit(), which would otherwise run with root's rights.
        if (lchown(target.c_str(), owner, owner) != 0 || seteuid(65534) != 0) {
            return "cannot put the link in place";
        }
        const std::optional<RunError> error = raisedBy([&] { file->commit(); });
        if (testing::entryNames(shared) != std::set<std::string>{"MOVED.ANS", "TOPTEN.ANS"}) {
            return "a file of the run left beside the bulletin";
        }
        if (!error) {
            return "committed, the bulletin's place taken meanwhile";
        }
        return error->number() == ErrorNumber::PathFileAccessError &&
                       error->operation() == Operation::ReplaceFile
                   ? ""
                   : std::string("reported as ") + error->what();
    });
    EXPECT_EQ(failure, "");
    EXPECT_EQ(board.read("NOBODYS.TXT"), "nobody's own\r\n");
    EXPECT_EQ(board.read("shared/MOVED.ANS"), previous);
    EXPECT_TRUE(fs::is_symlink(target));
}

// The attribute is set by lsetxattr and before the child starts, so the refusal of fsetxattr
// touches the copying alone.
TEST_F(ReplacingFileTest, AnAttributeThatCannotBeCopiedLeavesTheOldFile) {
    const fs::path target = bbs / "TOPTEN.ANS";
    setAttribute(target, "user.board", "callers");
    const std::string failure = inChild([&]() -> std::string {
        // No room left for the attribute on the new file.
        if (!testing::refuseSystemCall(SYS_fsetxattr, ENOSPC)) {
            return "no seccomp filter";
        }
        std::unique_ptr<WritableFile> file = files.openForWriting(dos("BBS/TOPTEN.ANS"));
        write(*file, "the new bulletin\r\n");
        const std::optional<RunError> error = raisedBy([&] { file->commit(); });
        if (!error) {
            return "committed without the attribute";
        }
        // The failure comes before the bulletin is replaced, so it is reported as one of closing
        // the output, not of ReplaceFile, and ENOSPC as a full disk.
        if (error->number() != ErrorNumber::DiskFull ||
            error->operation() != Operation::CloseOutput) {
            return std::string("reported as ") + error->what();
        }
        return {};
    });
    EXPECT_EQ(failure, "");
    EXPECT_EQ(board.read("BBS/TOPTEN.ANS"), "the previous bulletin\r\n");
    EXPECT_EQ(testing::entryNames(bbs), std::set<std::string>{"TOPTEN.ANS"});
    EXPECT_EQ(attribute(target, "user.board"), "callers");
}

// A run killed outright leaves its new file; the next run that replaces the
// same bulletin takes away such files, and no other.
TEST_F(ReplacingFileTest, TakesAwayOnlyTheNewFilesThatKilledRunsLeft) {
    // The age tells a leftover from a file just made by another run that has not locked it yet.
    // Files made through `leave` are a minute old, so whichever of them stays does so for another
    // reason than its age.
    const auto aMinuteAgo = fs::file_time_type::clock::now() - std::chrono::minutes(1);
    const auto leave = [&](const std::string& name) {
        board.write("BBS/" + name, "a whole bulletin of a killed run\r\n");
        fs::last_write_time(bbs / name, aMinuteAgo);
    };
    leave(".TOPTEN.ANS.k1lled");
    leave(".TOPTEN.ANS.w0rk1n");
    // A run that is writing holds its file.
    const UniqueFd writing(open((bbs / ".TOPTEN.ANS.w0rk1n").c_str(), O_RDONLY | O_CLOEXEC));
    // A flock belongs to the open file description, so it holds off another open of the file even
    // within this process. `writing` lives to the end of the test and keeps the lock through the
    // commit.
    ASSERT_EQ(flock(writing.get(), LOCK_EX), 0);
    // Just made, perhaps not locked yet.
    board.write("BBS/.TOPTEN.ANS.justnw", "");
    // Same form of name, but of another bulletin, so replacing TOPTEN.ANS must not touch it.
    leave(".TOPTEN.TXT.k1lled");
    leave("keep.txt");
    fs::create_symlink("keep.txt", bbs / ".TOPTEN.ANS.l1nked");
    // The last part has 7 characters where that of "k1lled" has 6, so the name is not of the form
    // a run gives its files.
    leave(".TOPTEN.ANS.toolong");
    // Lists what is there and takes out the single file that should go; everything else has to be
    // found again after the commit.
    std::set<std::string> kept = testing::entryNames(bbs);
    kept.erase(".TOPTEN.ANS.k1lled");
    // Only root can give a file to another user. The chown leaves the modification time alone, so
    // this file is old enough to be taken away and is kept for its owner.
    if (geteuid() == 0) {
        leave(".TOPTEN.ANS.others");
        ASSERT_EQ(chown((bbs / ".TOPTEN.ANS.others").c_str(), 65534, 65534), 0);
        kept.insert(".TOPTEN.ANS.others");
    }

    std::unique_ptr<WritableFile> file = files.openForWriting(dos("BBS/TOPTEN.ANS"));
    write(*file, "the new bulletin\r\n");
    file->commit();
    EXPECT_EQ(testing::entryNames(bbs), kept);
    EXPECT_EQ(board.read("BBS/keep.txt"), "a whole bulletin of a killed run\r\n");
    EXPECT_EQ(board.read("BBS/TOPTEN.ANS"), "the new bulletin\r\n");
}

// Dropping the file without commit() discards it. The second name has no old file, so nothing may
// appear under it either.
TEST_F(ReplacingFileTest, LeavesTheFolderAsItWasWithoutCommit) {
    for (const char* name : {"TOPTEN.ANS", "NEW.ANS"}) {
        std::unique_ptr<WritableFile> file = files.openForWriting(dos(std::string("BBS/") + name));
        write(*file, "half a bulletin");
        file.reset();
        EXPECT_EQ(board.read("BBS/TOPTEN.ANS"), "the previous bulletin\r\n") << name;
        EXPECT_EQ(testing::entryNames(bbs), std::set<std::string>{"TOPTEN.ANS"}) << name;
    }
}

TEST_F(ReplacingFileTest, ReportsAFailedRenameAndRemovesTheNewFile) {
    std::unique_ptr<WritableFile> file = files.openForWriting(dos("BBS/TOPTEN.ANS"));
    // The new file is whole and open by now; the folder below gets in the way of the last step
    // alone, as a file cannot be renamed over a folder.
    write(*file, "new");
    // Something else puts a folder in the bulletin's place meanwhile.
    fs::remove(bbs / "TOPTEN.ANS");
    board.write("BBS/TOPTEN.ANS/inside", "x");

    const std::optional<RunError> error = raisedBy([&] { file->commit(); });
    ASSERT_TRUE(error);
    EXPECT_EQ(error->number(), ErrorNumber::PathFileAccessError);
    EXPECT_EQ(error->operation(), Operation::ReplaceFile);
    // The new file may exist until the object is gone, so it is dropped before the folder is
    // listed. The TOPTEN.ANS found then is the folder.
    file.reset();
    EXPECT_EQ(testing::entryNames(bbs), std::set<std::string>{"TOPTEN.ANS"});
    EXPECT_EQ(board.read("BBS/TOPTEN.ANS/inside"), "x");
}

TEST_F(ReplacingFileTest, ReportsAWriteTheDeviceHasNoRoomForAsDiskFull) {
    // /dev/full refuses every write with ENOSPC; the entry stands for the new file.
    board.write("BBS/.TOPTEN.ANS.test", "");
    UniqueFd full(open("/dev/full", O_WRONLY | O_CLOEXEC));
    ASSERT_TRUE(full) << std::strerror(errno);
    UniqueFd folder(open(bbs.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    // Takes the number of the folder's descriptor, so it must be built before `folder` is moved
    // into the file below.
    KeptName entry(nullptr, folder.get(), ".TOPTEN.ANS.test");
    auto file = std::make_unique<PosixReplacingFile>(std::move(full), std::move(folder),
                                                     std::move(entry), "TOPTEN.ANS");

    const std::optional<RunError> error = raisedBy([&] { write(*file, "bytes"); });
    ASSERT_TRUE(error);
    EXPECT_EQ(error->number(), ErrorNumber::DiskFull);
    EXPECT_EQ(error->operation(), Operation::WriteBlock);
    // Dropping the file must also remove the entry made by hand above, though the descriptor
    // written to was never that entry's.
    file.reset();
    EXPECT_EQ(testing::entryNames(bbs), std::set<std::string>{"TOPTEN.ANS"});
    EXPECT_EQ(board.read("BBS/TOPTEN.ANS"), "the previous bulletin\r\n");
}

TEST_F(ReplacingFileTest, AFullDiskLeavesThePreviousFile) {
    if (geteuid() != 0) {
        GTEST_SKIP() << "mounting a small disk needs root";
    }
    // Declared before `file`, so the disk outlives it: locals are destroyed in reverse order, and
    // a file still open would keep the disk busy.
    testing::TinyDisk disk(board.path() / "disk");
    if (disk.error() != 0) {
        GTEST_SKIP() << "cannot mount a small disk: " << std::strerror(disk.error());
    }
    board.write("disk/TOPTEN.ANS", "the previous bulletin\r\n");

    std::unique_ptr<WritableFile> file = files.openForWriting(dos("disk/topten.ans"));
    const std::string block = manyLines(16 * 1024);
    // 16 blocks of at least 16 KiB are 256 KiB, four times the disk. The first refused write
    // leaves the loop by its exception, so the error must come from writing and not from a commit.
    const std::optional<RunError> error = raisedBy([&] {
        for (int i = 0; i < 16; ++i) {
            file->write(block);
        }
    });
    ASSERT_TRUE(error) << "256 KiB fit on a disk of 64 KiB";
    EXPECT_EQ(error->number(), ErrorNumber::DiskFull);
    EXPECT_EQ(error->operation(), Operation::WriteBlock);
    file.reset();
    EXPECT_EQ(board.read("disk/TOPTEN.ANS"), "the previous bulletin\r\n");
    EXPECT_EQ(testing::entryNames(board.path() / "disk"), std::set<std::string>{"TOPTEN.ANS"});
}

}  // namespace
}  // namespace bramwick
