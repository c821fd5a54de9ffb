/*
 * Replaces a bulletin through PosixFileSystem, or through a ReplacingFile built by hand, in a
 * temporary folder that already holds a previous TOPTEN.ANS. The tests write to the new file,
 * commit it or drop it, and then compare the folder's names and the bulletin's bytes with what
 * they expect. Where a step is made to fail, raisedBy hands back the RunError, so that its number
 * and operation can be checked. What is left behind after a failure is looked at once the file
 * object is reset, when its destructor has run.
 */
#include "platform/posix/replacing_file.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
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
#include "support/raised_by.hpp"
#include "support/temp_folder.hpp"
#include "support/tiny_disk.hpp"

namespace bramwick {
namespace {

namespace fs = std::filesystem;

void write(WritableFile& file, std::string_view bytes) {
    file.write(bytes);
}

using testing::raisedBy;

// Whole numbered lines until at least `bytes` are reached, so the text can run over: 10 gives two
// lines of 8 bytes, 16 in all. The numbers make a lost or repeated stretch show in a comparison.
std::string manyLines(std::size_t bytes) {
    std::string text;
    for (int i = 0; text.size() < bytes; ++i) {
        text += "line " + std::to_string(i) + "\r\n";
    }
    return text;
}

class ReplacingFileTest : public ::testing::Test {
  protected:
    ReplacingFileTest() { board.write("BBS/TOPTEN.ANS", "the previous bulletin\r\n"); }

    std::string dos(std::string_view relative) const { return board.dosPath(relative); }

    // Declared before bbs, whose initialiser calls board.path(): members are built in this order.
    testing::TempFolder board;
    fs::path bbs = board.path() / "BBS";
    PosixFileSystem files;
};

TEST_F(ReplacingFileTest, KeepsTheOldContentUntilCommit) {
    const std::string bytes = manyLines(300 * 1024);
    std::unique_ptr<WritableFile> file = files.openForWriting(dos("BBS/TOPTEN.ANS"));
    write(*file, bytes);
    write(*file, "last\r\n");

    EXPECT_EQ(board.read("BBS/TOPTEN.ANS"), "the previous bulletin\r\n");
    const std::set<std::string> writing = testing::entryNames(bbs);
    ASSERT_EQ(writing.size(), 2u);
    // The set is sorted and '.' comes before 'T', so the first name is the dotted one.
    EXPECT_TRUE(writing.begin()->starts_with(".TOPTEN.ANS.")) << *writing.begin();

    file->commit();
    // Compared inside EXPECT_TRUE so that a failure does not print some 300 KiB twice.
    EXPECT_TRUE(board.read("BBS/TOPTEN.ANS") == bytes + "last\r\n") << "the bytes written, whole";
    EXPECT_EQ(testing::entryNames(bbs), std::set<std::string>{"TOPTEN.ANS"});
}

TEST_F(ReplacingFileTest, LeavesTheFolderAsItWasWithoutCommit) {
    // One name replaces an existing bulletin, the other would create a file; dropped, neither may
    // leave a trace.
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
    write(*file, "new");
    // Something else puts a folder in the bulletin's place meanwhile.
    fs::remove(bbs / "TOPTEN.ANS");
    // A file cannot be renamed over a folder, so the commit has to fail. The entry inside also
    // shows that the folder was not cleared away.
    board.write("BBS/TOPTEN.ANS/inside", "x");

    const std::optional<RunError> error = raisedBy([&] { file->commit(); });
    ASSERT_TRUE(error);
    EXPECT_EQ(error->number(), ErrorNumber::PathFileAccessError);
    EXPECT_EQ(error->operation(), Operation::ReplaceFile);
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
    // Both descriptors move into the object, and the two names are entries of the BBS folder
    // opened above.
    auto file = std::make_unique<ReplacingFile>(std::move(full), std::move(folder),
                                                ".TOPTEN.ANS.test", "TOPTEN.ANS");

    const std::optional<RunError> error = raisedBy([&] { write(*file, "bytes"); });
    ASSERT_TRUE(error);
    EXPECT_EQ(error->number(), ErrorNumber::DiskFull);
    EXPECT_EQ(error->operation(), Operation::WriteBlock);
    file.reset();
    EXPECT_EQ(testing::entryNames(bbs), std::set<std::string>{"TOPTEN.ANS"});
    EXPECT_EQ(board.read("BBS/TOPTEN.ANS"), "the previous bulletin\r\n");
}

TEST_F(ReplacingFileTest, AFullDiskLeavesThePreviousFile) {
    if (geteuid() != 0) {
        GTEST_SKIP() << "mounting a small disk needs root";
    }
    // Declared before the file, so that an assertion returning early destroys the file while its
    // disk still exists.
    testing::TinyDisk disk(board.path() / "disk");
    if (disk.error() != 0) {
        GTEST_SKIP() << "cannot mount a small disk: " << std::strerror(disk.error());
    }
    board.write("disk/TOPTEN.ANS", "the previous bulletin\r\n");

    // Asked for in lower case; the listing at the end must still hold only the upper-case name.
    std::unique_ptr<WritableFile> file = files.openForWriting(dos("disk/topten.ans"));
    const std::string block = manyLines(16 * 1024);
    const std::optional<RunError> error = raisedBy([&] {
        // Sixteen blocks of at least 16 KiB pass 64 KiB after the fourth, so a write fails well
        // before the loop ends.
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
