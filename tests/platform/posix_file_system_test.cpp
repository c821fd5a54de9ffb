#include "platform/posix/posix_file_system.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "platform/posix/posix_readable_file.hpp"
#include "platform/posix/unique_fd.hpp"
#include "platform/run_error.hpp"
#include "support/offset_reads.hpp"
#include "support/raised_by.hpp"
#include "support/temp_folder.hpp"

namespace bramwick {
namespace {

namespace fs = std::filesystem;

// Makes `folder` the current directory until the end of the scope.
class CurrentDirectory {
  public:
    // The previous directory is kept as an open descriptor, not as a path, so the way back does
    // not depend on its name. It is opened before chdir, while "." still means the old directory.
    explicit CurrentDirectory(const fs::path& folder)
        : previous_(open(".", O_RDONLY | O_DIRECTORY)) {
        // Throwing here skips the destructor, which is right because the directory has not
        // changed; the descriptor is still closed by its own member.
        if (!previous_ || chdir(folder.c_str()) != 0) {
            throw std::runtime_error("cannot change to " + folder.string());
        }
    }
    ~CurrentDirectory() {
        // A destructor must not throw, so a failure is reported to the test instead.
        if (fchdir(previous_.get()) != 0) {
            ADD_FAILURE() << "cannot change back to the previous directory";
        }
    }
    CurrentDirectory(const CurrentDirectory&) = delete;
    CurrentDirectory& operator=(const CurrentDirectory&) = delete;

  private:
    UniqueFd previous_;
};

std::string readAll(ReadableFile& file, std::size_t blockSize) {
    std::string content;
    std::vector<char> block(blockSize);
    // A count of 0 means the end of the file. A read may give fewer bytes than the block holds, so
    // just the counted bytes are appended.
    while (const std::size_t count = file.read(block)) {
        content.append(block.data(), count);
    }
    return content;
}

// The file's bytes, or the number its opening raised.
struct Outcome {
    std::optional<std::string> content;
    std::optional<ErrorNumber> error;
};

// From here on a plain open in this namespace finds this helper, which is why the tests write
// ::open for the system call.
Outcome open(FileSystem& files, std::string_view path) {
    try {
        std::unique_ptr<ReadableFile> file = files.openForReading(path);
        // Blocks of 4 bytes make even the short test files take several reads: the 9 bytes of "log
        // bytes" need at least three before the end.
        std::string content = readAll(*file, 4);
        file->close();
        return {content, std::nullopt};
    } catch (const RunError& error) {
        // The catch also covers the reads and the close, so an error raised by one of those would
        // show here as a wrong operation.
        EXPECT_EQ(error.operation(), Operation::OpenForReading) << path;
        return {std::nullopt, error.number()};
    }
}

// Only the separators change, so an absolute path becomes a rooted DOS path without a drive
// letter.
std::string dosForm(const fs::path& posixPath) {
    std::string path = posixPath.string();
    std::replace(path.begin(), path.end(), '/', '\\');
    return path;
}

// A board in a temporary folder, which is the current directory:
//   BBS/callers.log, BBS/Mixed.Txt, BBS/twin.txt and BBS/TWIN.TXT, BBS/Sub/
//   Dup/a and DUP/a (two folders that differ only in case)
//   dosdevices/c: a folder holding BBS2/x.txt
//   dosdevices/D: a symbolic link to elsewhere/, holding file.txt
//   dosdevices/e: a plain file
class PosixFileSystemTest : public ::testing::Test {
  protected:
    PosixFileSystemTest() {
        board.write("BBS/callers.log", "log bytes");
        board.write("BBS/Mixed.Txt", "mixed");
        // The two twins, and Dup and DUP below, need a file system that tells letter case apart;
        // otherwise the second write would replace the first.
        board.write("BBS/twin.txt", "lower");
        board.write("BBS/TWIN.TXT", "upper");
        fs::create_directories(board.path() / "BBS/Sub");
        board.write("Dup/a", "one");
        board.write("DUP/a", "other");
        board.write("dosdevices/c:/BBS2/x.txt", "on c");
        board.write("elsewhere/file.txt", "on d");
        fs::create_directory_symlink(board.path() / "elsewhere", board.path() / "dosdevices/D:");
        board.write("dosdevices/e:", "not a folder");
    }

    // The order of these members matters: the current directory needs the board's path, and on the
    // way out it is changed back before the board goes.
    testing::TempFolder board;
    CurrentDirectory inBoard{board.path()};
    PosixFileSystem files;
};

// A path and its one expected result: the bytes read, or the number raised.
struct OpenCase {
    std::string path;
    std::optional<std::string> content;
    std::optional<ErrorNumber> error;
};

TEST_F(PosixFileSystemTest, OpensEachPathOrRefusesItWithItsNumber) {
    constexpr auto none = std::nullopt;
    // An exact name wins over one that differs in case, so "twin.txt" and "TWIN.TXT" each open
    // their own file. "Twin.txt" matches both and therefore neither: FileNotFound for a file,
    // PathNotFound for a folder such as "dup". "D:\..\x" is refused although the linked folder has
    // a parent, because the drive's root is the limit.
    const std::vector<OpenCase> cases = {
        {"BBS\\callers.log", "log bytes", none},
        {"BBS/callers.log", "log bytes", none},
        {".\\BBS\\.\\callers.log", "log bytes", none},
        {"BBS\\..\\BBS\\callers.log", "log bytes", none},
        // Letter case: a name missing as written is the one entry it matches.
        {"bbs\\CALLERS.LOG", "log bytes", none},
        {"BBS\\mixed.txt", "mixed", none},
        {"BBS\\twin.txt", "lower", none},
        {"BBS\\TWIN.TXT", "upper", none},
        {"BBS\\Twin.txt", none, ErrorNumber::FileNotFound},
        {"Dup\\a", "one", none},
        {"dup\\a", none, ErrorNumber::PathNotFound},
        // Drives under dosdevices/: a folder, a link, either letter case.
        {"C:\\BBS2\\x.txt", "on c", none},
        {"c:bbs2\\X.TXT", "on c", none},
        {"D:\\file.txt", "on d", none},
        {"d:FILE.TXT", "on d", none},
        {"D:\\..\\x", none, ErrorNumber::BadFileName},
        {"E:\\x", none, ErrorNumber::DeviceUnavailable},
        {"F:x", none, ErrorNumber::DeviceUnavailable},
        {"F:a*b", none, ErrorNumber::DeviceUnavailable},
        // A missing folder is told from a missing file.
        {"nothere\\callers.log", none, ErrorNumber::PathNotFound},
        {"BBS\\nothere.log", none, ErrorNumber::FileNotFound},
        {"BBS\\callers.log\\x", none, ErrorNumber::PathNotFound},
        {"BBS\\nothere\\", none, ErrorNumber::PathNotFound},
        // A folder is no file.
        {"BBS", none, ErrorNumber::PathFileAccessError},
        {"BBS\\Sub", none, ErrorNumber::PathFileAccessError},
        {"bbs\\sub", none, ErrorNumber::PathFileAccessError},
        {"BBS\\", none, ErrorNumber::PathFileAccessError},
        {".", none, ErrorNumber::PathFileAccessError},
        {"C:", none, ErrorNumber::PathFileAccessError},
        {"d:\\", none, ErrorNumber::PathFileAccessError},
        {"", none, ErrorNumber::BadFileNameOrNumber},
        {"BBS\\*.log", none, ErrorNumber::BadFileName},
    };
    for (const OpenCase& c : cases) {
        const Outcome outcome = open(files, c.path);
        // Both halves are compared, so a file that opens where a refusal is expected fails on each
        // of them.
        EXPECT_EQ(outcome.content, c.content) << c.path;
        EXPECT_EQ(outcome.error, c.error) << c.path;
    }
}

// A folder is found as an opening finds the folders of its path: letter
// case, drives, links; a file, a missing part or a drive without its entry
// is no folder, and nothing raises.
TEST_F(PosixFileSystemTest, TellsAPathThatNamesAFolder) {
    const std::pair<std::string, bool> cases[] = {
        {"BBS", true},
        {"bbs\\SUB", true},
        {"BBS/Sub/", true},
        {".", true},
        {"BBS\\..\\Dup", true},
        {dosForm(board.path()) + "\\BBS", true},
        {"C:\\BBS2", true},
        {"c:bbs2", true},
        {"D:", true},
        {"dup", false},  // Dup and DUP: which one is not told
        {"BBS\\callers.log", false},
        {"BBS\\nothere", false},
        {"nothere\\Sub", false},
        {"E:\\x", false},
        {"F:", false},
        {"BBS\\callers.log\\x", false},
    };
    for (const auto& [path, folder] : cases) {
        EXPECT_EQ(files.namesFolder(path), folder) << path;
    }
}

TEST_F(PosixFileSystemTest, OpensAbsolutePathsFromTheRootAndClimbsAboveTheCurrentDirectory) {
    const std::string absolute = dosForm(board.path());
    EXPECT_EQ(open(files, absolute + "\\BBS\\callers.log").content, "log bytes");
    EXPECT_EQ(open(files, absolute + "\\bbs\\Callers.Log").content, "log bytes");

    // Goes up one folder and back in by the board's own name, so it passes only if ".." really
    // leaves the current directory.
    const std::string boardName = board.path().filename().string();
    EXPECT_EQ(open(files, "..\\" + boardName + "\\BBS\\callers.log").content, "log bytes");
}

TEST_F(PosixFileSystemTest, RefusesToClimbAboveTheRootOfTheCurrentDirectory) {
    // At "/" a relative path starts at depth 0. "tmp\..\..\x" goes to 1, back to 0 and then above
    // the root.
    CurrentDirectory atRoot("/");
    EXPECT_EQ(open(files, "..\\x").error, ErrorNumber::BadFileName);
    EXPECT_EQ(open(files, "tmp\\..\\..\\x").error, ErrorNumber::BadFileName);
}

TEST_F(PosixFileSystemTest, RefusesACompletedPathLongerThanThePlatformAllows) {
    // Folders "a" up to one byte short of the limit with its NUL; the missing
    // folders then show the path reached the file system.
    const std::size_t current = fs::current_path().string().size();
    // Each "a\" takes two bytes, and the 20 held back leave room for a short last name. With
    // PATH_MAX 4096 and a current directory of 30 bytes this gives 2023 folders.
    const std::size_t folders = (PATH_MAX - current - 20) / 2;
    std::string path;
    for (std::size_t i = 0; i < folders; ++i) {
        path += "a\\";
    }
    const std::size_t used = current + 2 * folders + 1;  // the separator before the name
    // Continuing that example, 30 + 4046 + 1 bytes are used, the name gets 18, and the whole is
    // 4095 bytes, which with its NUL just fits.
    path += std::string(PATH_MAX - 1 - used, 'x');
    EXPECT_EQ(open(files, path).error, ErrorNumber::PathNotFound);
    // One more byte passes the limit, so the length is refused before the missing folders are
    // noticed.
    EXPECT_EQ(open(files, path + "x").error, ErrorNumber::BadFileName);
}

TEST_F(PosixFileSystemTest, ReadsAFileOfManyBlocksWhole) {
    std::string bytes;
    // Counting lines makes the content differ from place to place, so a lost, repeated or swapped
    // block changes the result.
    for (int i = 0; bytes.size() < 300 * 1024; ++i) {
        bytes += std::to_string(i) + "\r\n";
    }
    board.write("BIG.LOG", bytes);
    std::unique_ptr<ReadableFile> file = files.openForReading("BIG.LOG");
    EXPECT_EQ(readAll(*file, 64 * 1024), bytes);
    std::vector<char> block(16);
    EXPECT_EQ(file->read(block), 0u) << "the end stays the end";
    file->close();
    // Closing a second time must do nothing and raise nothing.
    file->close();
}

TEST_F(PosixFileSystemTest, ReadsARegularFileAtOffsets) {
    const std::string bytes = testing::numberedLines(300 * 1024 + 7);
    board.write("BIG.LOG", bytes);
    std::unique_ptr<ReadableFile> file = files.openForReading("BIG.LOG");
    // An assertion, because the reads below make sense just for a file that offers offsets.
    ASSERT_TRUE(file->readsAtOffsets());
    testing::expectReadsAtOffsets(*file, bytes);
    file->close();
}

// Their bytes come once, as they are written or made: read only from where they are.
TEST_F(PosixFileSystemTest, APipeAFifoAndADeviceDoNotReadAtOffsets) {
    int ends[2];
    ASSERT_EQ(::pipe(ends), 0);
    // Each end gets an owner, so both are closed even when an assertion leaves the test early.
    const UniqueFd pipeInput(ends[1]);
    PosixReadableFile pipe{UniqueFd(ends[0])};
    EXPECT_FALSE(pipe.readsAtOffsets());
    ASSERT_EQ(::write(pipeInput.get(), "abc", 3), 3);
    std::vector<char> block(16);
    // Reading in order still works. The 3 waiting bytes come back although the block holds 16 and
    // the writing end is open, so the read does not wait for a full block.
    EXPECT_EQ(pipe.read(block), 3u);

    // Opened for reading and writing, the FIFO has a writer: the file
    // system's open does not wait for one.
    ASSERT_EQ(::mkfifo((board.path() / "FIFO.LOG").c_str(), 0600), 0);
    const UniqueFd writer(::open((board.path() / "FIFO.LOG").c_str(), O_RDWR));
    ASSERT_TRUE(writer);
    EXPECT_FALSE(files.openForReading("FIFO.LOG")->readsAtOffsets());

    EXPECT_FALSE(PosixReadableFile(UniqueFd(::open("/dev/zero", O_RDONLY))).readsAtOffsets());
}

// Both ways of reading a block fail alike.
TEST_F(PosixFileSystemTest, MapsAReadThatFailsOnAFolder) {
    // The folder's descriptor is handed over directly, because openForReading would refuse a
    // folder before any read could fail.
    PosixReadableFile folder(UniqueFd(::open(board.path().c_str(), O_RDONLY | O_DIRECTORY)));
    std::vector<char> block(16);
    const std::optional<RunError> byRead = testing::raisedBy([&] { folder.read(block); });
    const std::optional<RunError> byReadAt = testing::raisedBy([&] { folder.readAt(block, 0); });
    for (const std::optional<RunError>& raised : {byRead, byReadAt}) {
        // Stops before the lines below look into an empty optional.
        ASSERT_TRUE(raised) << "reading a folder succeeded";
        EXPECT_EQ(raised->number(), ErrorNumber::PathFileAccessError);
        EXPECT_EQ(raised->operation(), Operation::ReadBlock);
    }
}

TEST_F(PosixFileSystemTest, RefusesAFileItMayNotRead) {
    // Permission bits do not keep root from reading, so the refusal could not be seen.
    if (geteuid() == 0) {
        GTEST_SKIP() << "root may read any file";
    }
    board.write("BBS/locked.log", "secret");
    fs::permissions(board.path() / "BBS/locked.log", fs::perms::none);
    EXPECT_EQ(open(files, "BBS\\locked.log").error, ErrorNumber::PathFileAccessError);
    // The name is first matched without regard to case and then refused for access, so the number
    // must not turn into FileNotFound.
    EXPECT_EQ(open(files, "BBS\\LOCKED.LOG").error, ErrorNumber::PathFileAccessError);
}

}  // namespace
}  // namespace bramwick
