// A bulletin written over its old bytes where the write cannot be had whole:
// under a file-size limit, on a full disk, and in a run killed outright at a
// step of its writing.

#include "platform/posix/in_place_file.hpp"

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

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
using testing::inChild;

// Rows that say which bulletin they belong to, `length` bytes in all.
std::string bulletin(const std::string& which, std::size_t length) {
    std::string text;
    for (int row = 1; text.size() < length; ++row) {
        text += which + " bulletin, row " + std::to_string(row) + "\r\n";
    }
    text.resize(length);
    return text;
}

// The bytes at `path` are `expected`; a failure tells where they part.
void expectBytes(const fs::path& path, const std::string& expected, const char* name) {
    std::ifstream in(path, std::ios::binary);
    const std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    const auto parting =
        std::mismatch(bytes.begin(), bytes.end(), expected.begin(), expected.end());
    EXPECT_TRUE(bytes == expected)
        << name << ": " << bytes.size() << " bytes instead of " << expected.size()
        << ", apart from byte " << parting.first - bytes.begin();
}

// As the run opens a bulletin that it writes in place.
UniqueFd openBulletin(const fs::path& path) {
    UniqueFd file(open(path.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY | O_NOFOLLOW | O_NONBLOCK));
    EXPECT_TRUE(file) << path << ": " << std::strerror(errno);
    return file;
}

void writeOver(UniqueFd file, const std::string& bytes) {
    InPlaceFile inPlace(std::move(file));
    inPlace.write(bytes);
    inPlace.commit();
}

// "" when the new bytes are in place, or when they were refused as a full
// disk before a byte was written; otherwise what went wrong.
std::string refusedAsDiskFull(UniqueFd& file, const std::string& bytes, bool fits) {
    const std::optional<RunError> error =
        testing::raisedBy([&] { writeOver(std::move(file), bytes); });
    if (fits) {
        return error ? error->what() : "";
    }
    if (!error) {
        return "written although it does not fit";
    }
    if (error->number() != ErrorNumber::DiskFull || error->operation() != Operation::WriteBlock) {
        return std::string("reported as ") + error->what();
    }
    return {};
}

// ulimit -f below the new bulletin refuses it before an old byte goes, however
// long the old one is; a limit that the new one just fits refuses nothing.
TEST(InPlaceFile, AFileSizeLimitBelowTheNewBulletinLeavesTheOldOneWhole) {
    struct Case {
        const char* name;
        rlim_t limit;
        std::size_t oldLength;
        std::size_t newLength;
    };
    const std::vector<Case> cases = {
        {"no byte allowed", 0, 300, 1115},
        {"a limit between the old length and the new", 1024, 300, 1115},
        {"a limit below both, the new bulletin shorter", 1024, 3000, 2000},
        {"a limit of the new length", 1115, 3000, 1115},
    };
    const testing::TempFolder board;
    for (const Case& c : cases) {
        const std::string old = bulletin("old", c.oldLength);
        const std::string next = bulletin("new", c.newLength);
        board.write("TOPTEN.ANS", old);
        UniqueFd file = openBulletin(board.path() / "TOPTEN.ANS");
        const bool fits = c.newLength <= c.limit;
        const std::string failure = inChild([&]() -> std::string {
            // As in a run: past the limit a write fails instead of ending the process.
            const rlimit limit{c.limit, c.limit};
            if (setrlimit(RLIMIT_FSIZE, &limit) != 0 || signal(SIGXFSZ, SIG_IGN) == SIG_ERR) {
                return "cannot set the limit";
            }
            return refusedAsDiskFull(file, next, fits);
        });
        EXPECT_EQ(failure, "") << c.name;
        expectBytes(board.path() / "TOPTEN.ANS", fits ? next : old, c.name);
    }
}

// Room for the part of the new bulletin beyond the old one's length is all it
// takes; a block less leaves the old bulletin whole. A file system that
// reserves no room (no fallocate) gets the same.
TEST(InPlaceFile, AFullDiskLeavesTheOldBulletinWhole) {
    if (geteuid() != 0) {
        GTEST_SKIP() << "mounting a small disk needs root";
    }
    const testing::TempFolder board;
    const testing::TinyDisk disk(board.path() / "disk");
    if (disk.error() != 0) {
        GTEST_SKIP() << "cannot mount a small disk: " << std::strerror(disk.error());
    }
    const std::size_t block = disk.blockSize();
    // One block, then four: three more.
    const std::string old = bulletin("old", block - 100);
    const std::string next = bulletin("new", 4 * block - 100);
    struct Case {
        const char* name;
        bool reserves;     // the file system reserves room for a file
        std::size_t free;  // blocks
    };
    const std::vector<Case> cases = {
        {"room for the growth", true, 3},
        {"a block short", true, 2},
        {"no reservation, room for the growth", false, 3},
        {"no reservation, a block short", false, 2},
    };
    for (const Case& c : cases) {
        fs::remove(board.path() / "disk/.filler");
        board.write("disk/TOPTEN.ANS", old);
        disk.fillLeaving(c.free);
        UniqueFd file = openBulletin(board.path() / "disk/TOPTEN.ANS");
        const bool fits = c.free >= 3;
        const std::string failure = inChild([&]() -> std::string {
            if (!c.reserves && !testing::refuseSystemCall(SYS_fallocate, EOPNOTSUPP)) {
                return "no seccomp filter";
            }
            return refusedAsDiskFull(file, next, fits);
        });
        EXPECT_EQ(failure, "") << c.name;
        expectBytes(board.path() / "disk/TOPTEN.ANS", fits ? next : old, c.name);
    }
}

// SIGKILL cannot be caught. A run killed outright as it makes one of the calls
// of writing in place leaves the old bulletin whole or the new one, except at
// the two moments that the README tells of: between writing the new bytes and
// cutting the file to their length, and, where the file system reserves no
// room, after the part beyond the old length is written.
TEST(InPlaceFile, ARunKilledOutrightLeavesTheOldBulletinOrTheNewOne) {
    const std::string shorter = bulletin("new", 1115);
    const std::string longer = bulletin("new", 3000);
    const std::string old = bulletin("old", 2000);
    struct Case {
        const char* name;
        long call;  // the one the run is killed at
        bool reserves;
        const std::string& next;
        std::string left;
    };
    const std::vector<Case> cases = {
        {"at the write, the new bulletin longer", SYS_write, true, longer, old},
        {"at the write, the new bulletin shorter", SYS_write, true, shorter, old},
        {"at the sync", SYS_fsync, true, shorter, shorter},
        {"at the cut", SYS_ftruncate, true, shorter, shorter + old.substr(shorter.size())},
        {"no reservation, at the write of the growth", SYS_pwrite64, false, longer, old},
        {"no reservation, at the write over the old bytes", SYS_write, false, longer,
         old + longer.substr(old.size())},
    };
    const testing::TempFolder board;
    for (const Case& c : cases) {
        board.write("TOPTEN.ANS", old);
        UniqueFd file = openBulletin(board.path() / "TOPTEN.ANS");
        const pid_t child = fork();
        if (child == 0) {
            InPlaceFile inPlace(std::move(file));
            inPlace.write(c.next);
            const bool filtered =
                (c.reserves || testing::refuseSystemCall(SYS_fallocate, EOPNOTSUPP)) &&
                testing::killAtSystemCall(c.call);
            if (filtered) {
                inPlace.commit();
            }
            _exit(filtered ? 0 : 1);
        }
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGSYS)
            << c.name << ": not killed, status " << status;
        expectBytes(board.path() / "TOPTEN.ANS", c.left, c.name);
    }
}

}  // namespace
}  // namespace bramwick
