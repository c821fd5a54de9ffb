// The Windows file system reached by DOS paths: what a run reads, what it
// replaces, the number each refusal gives, and the wait for a file that
// another program holds (on a clock that sleeps no time).

#include "platform/windows/windows_file_system.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "platform/run_error.hpp"
#include "platform/windows/unique_handle.hpp"
#include "platform/windows/windows_api.hpp"
#include "platform/windows/windows_readable_file.hpp"
#include "support/offset_reads.hpp"
#include "support/raised_by.hpp"
#include "support/temp_folder.hpp"
#include "support/windows_pausing_clock.hpp"

namespace bramwick {
namespace {

namespace fs = std::filesystem;
using testing::TempFolder;

// Reads until a read returns 0. The block of 7 bytes is small on purpose of coverage: the 42 bytes
// of the log need at least six reads before the one that ends the loop, so a file that lost its
// place between reads would show. Only the first count bytes are appended, as the rest of the
// block may be left from an earlier read.
std::string readAll(ReadableFile& file) {
    std::string content;
    std::vector<char> block(7);
    while (const std::size_t count = file.read(block)) {
        content.append(block.data(), count);
    }
    return content;
}

// Lets an error from any of its steps through to the caller; readingRaises relies on that and then
// checks which operation failed.
std::string readPath(FileSystem& files, std::string_view path) {
    std::unique_ptr<ReadableFile> file = files.openForReading(path);
    std::string content = readAll(*file);
    file->close();
    return content;
}

// The commit is what puts the bytes in the target's place. Without it the file is dropped and the
// target stays as it was.
void writePath(FileSystem& files, std::string_view path, std::string_view bytes) {
    std::unique_ptr<WritableFile> file = files.openForWriting(path);
    file->write(bytes);
    file->commit();
}

// Another program's hold on a file: open without sharing, or a locked range.
struct Hold {
    // The hold lasts as long as this handle: resetting it closes the file and gives up any lock
    // made through it, which is how the tests let go.
    UniqueHandle file;
    // LockFileEx takes the start of the range from here; all zero means from the first byte.
    OVERLAPPED range{};

    static Hold unshared(const fs::path& path) {
        Hold hold;
        // A share mode of 0 refuses every other open for reading, writing or deleting while the
        // handle lives.
        hold.file.reset(::CreateFileW(path.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                                      FILE_ATTRIBUTE_NORMAL, nullptr));
        // EXPECT, since ASSERT returns no value and so cannot stand in a function that returns a
        // Hold.
        EXPECT_TRUE(hold.file) << path;
        return hold;
    }
    // As most readers open a file.
    static Hold sharedForReading(const fs::path& path) {
        Hold hold;
        // Others may read, but write and delete access are refused, and putting another file in
        // this one's place needs delete access.
        hold.file.reset(::CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                      OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
        EXPECT_TRUE(hold.file) << path;
        return hold;
    }
    // As a board may hold a bulletin it shows: others may read and write it.
    static Hold sharedButNotForDeletion(const fs::path& path) {
        Hold hold;
        // Only delete access is refused here: writing into the file would succeed, replacing it
        // does not.
        hold.file.reset(::CreateFileW(path.c_str(), GENERIC_READ,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                                      FILE_ATTRIBUTE_NORMAL, nullptr));
        EXPECT_TRUE(hold.file) << path;
        return hold;
    }
    static Hold locked(const fs::path& path, DWORD sharing = FILE_SHARE_READ | FILE_SHARE_WRITE) {
        Hold hold;
        hold.file.reset(::CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE, sharing, nullptr,
                                      OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
        EXPECT_TRUE(hold.file) << path;
        // Locks the first four bytes against all other handles. The handle is not an overlapped
        // one, so the call has finished with the range when it returns, and the Hold can be moved
        // out afterwards.
        EXPECT_TRUE(::LockFileEx(hold.file.get(), LOCKFILE_EXCLUSIVE_LOCK, 0, 4, 0, &hold.range));
        return hold;
    }
    // Open for everything that a replace needs, but a part locked.
    static Hold lockedAlone(const fs::path& path) {
        // With deletion shared as well, the four locked bytes are the only thing left that can
        // hold up the replacement.
        return locked(path, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE);
    }
};

// A drive letter that names no drive here.
std::string unknownDrive() {
    // Tries Z down to D and returns the letter with its colon but no backslash, so that the caller
    // can build both a path from the root and one relative to the drive.
    for (char letter = 'Z'; letter >= 'D'; --letter) {
        const wchar_t root[] = {static_cast<wchar_t>(letter), L':', L'\\', L'\0'};
        if (::GetDriveTypeW(root) == DRIVE_NO_ROOT_DIR) {
            return std::string(1, letter) + ":";
        }
    }
    // Every letter tried is taken; the caller has to check for this before it builds a path.
    return "";
}

// A folder whose path is longer than MAX_PATH, below the board.
std::string deepFolder(const TempFolder& board) {
    std::string relative;
    // Measures the whole path and not just the relative part. Each round adds 15 characters until
    // the path has more than 280, which is 20 beyond the 260 of MAX_PATH and leaves it ending in a
    // backslash, ready for a file name.
    while (board.dosPath(relative).size() <= MAX_PATH + 20) {
        relative += "LONGFOLDERNAME\\";
    }
    // The prefix lifts the MAX_PATH limit for this call alone. The path returned goes without it,
    // so the file system under test has to manage the length itself.
    fs::create_directories(fs::path(L"\\\\?\\" + fs::path(board.dosPath(relative)).wstring()));
    return board.dosPath(relative);
}

// Each test gets a new fixture, and so a board of its own with just FOLDER, LOGS and TOPTEN.ANS.
// Tests that compare entry names count on these three, so another entry here means changing their
// lists.
class WindowsFilesTest : public ::testing::Test {
  protected:
    WindowsFilesTest() {
        board.write("LOGS/CALLERS.LOG", "Downloaded    D:\\UP\\GAME.ZIP at 08:13:02\r\n");
        board.write("TOPTEN.ANS", "an earlier bulletin\r\n");
        fs::create_directory(board.path() / "FOLDER");
    }

    // Gives nullopt when the read succeeds, which equals no ErrorNumber, so a refusal that fails
    // to come shows as a mismatch. It also requires the refusal to come from the opening and not
    // from a later read.
    std::optional<ErrorNumber> readingRaises(const std::string& path) {
        const std::optional<RunError> raised = testing::raisedBy([&] { readPath(files, path); });
        if (raised) {
            EXPECT_EQ(raised->operation(), Operation::OpenForReading) << path;
            return raised->number();
        }
        return std::nullopt;
    }
    std::optional<ErrorNumber> writingRaises(const std::string& path) {
        const std::optional<RunError> raised =
            testing::raisedBy([&] { writePath(files, path, "new\r\n"); });
        if (raised) {
            // writePath also writes and commits, so this check is what shows that the refusal came
            // before any new text was written.
            EXPECT_EQ(raised->operation(), Operation::OpenForWriting) << path;
            return raised->number();
        }
        return std::nullopt;
    }

    TempFolder board;
    testing::PausingClock clock;
    // Built from the clock, so it has to be declared after it: members are initialized in the
    // order of their declaration.
    WindowsFileSystem files{clock};
};

TEST_F(WindowsFilesTest, ReadsByDrivePathInAnyLetterCaseAndBeyondMaxPath) {
    const std::string log = "Downloaded    D:\\UP\\GAME.ZIP at 08:13:02\r\n";
    EXPECT_EQ(readPath(files, board.dosPath("LOGS\\CALLERS.LOG")), log);
    EXPECT_EQ(readPath(files, board.dosPath("logs\\callers.log")), log);
    // Forward slashes, a dot and a step up and down again come to the same LOGS\callers.log.
    EXPECT_EQ(readPath(files, board.dosPath("LOGS/./../LOGS/callers.log")), log);

    const std::string deep = deepFolder(board) + "CALLERS.LOG";
    // The deep folder is empty at first, so the write has to come before the read; both then go
    // beyond MAX_PATH.
    writePath(files, deep, log);
    EXPECT_EQ(readPath(files, deep), log);
}

TEST_F(WindowsFilesTest, TellsAPathThatNamesAFolder) {
    EXPECT_TRUE(files.namesFolder(board.dosPath("LOGS")));
    EXPECT_TRUE(files.namesFolder(board.dosPath("logs")));
    EXPECT_TRUE(files.namesFolder(board.dosPath("FOLDER\\")));
    EXPECT_FALSE(files.namesFolder(board.dosPath("TOPTEN.ANS")));
    EXPECT_FALSE(files.namesFolder(board.dosPath("NOTHERE")));
    EXPECT_FALSE(files.namesFolder(board.dosPath("NOTHERE\\LOGS")));
}

TEST_F(WindowsFilesTest, RefusesToReadWithTheNumberOfEachReason) {
    // Has to live to the end of the test for TOPTEN.ANS to be refused as held; the other paths do
    // not depend on it.
    const Hold unshared = Hold::unshared(board.path() / "TOPTEN.ANS");
    EXPECT_EQ(readingRaises(board.dosPath("LOGS\\NOSUCH.LOG")), ErrorNumber::FileNotFound);
    EXPECT_EQ(readingRaises(board.dosPath("NOSUCH\\CALLERS.LOG")), ErrorNumber::PathNotFound);
    // TOPTEN.ANS is a file where the path needs a folder, which counts as a missing path and not
    // as a missing file.
    EXPECT_EQ(readingRaises(board.dosPath("TOPTEN.ANS\\CALLERS.LOG")), ErrorNumber::PathNotFound);
    EXPECT_EQ(readingRaises(board.dosPath("FOLDER")), ErrorNumber::PathFileAccessError);
    EXPECT_EQ(readingRaises(board.dosPath("LOGS\\")), ErrorNumber::PathFileAccessError);
    EXPECT_EQ(readingRaises(board.dosPath("TOPTEN.ANS")), ErrorNumber::PermissionDenied);
    EXPECT_EQ(readingRaises(board.dosPath("NUL")), ErrorNumber::PathFileAccessError);
    EXPECT_EQ(readingRaises(""), ErrorNumber::BadFileNameOrNumber);
    // Windows allows a semicolon in a name and would only report the file as missing, so this
    // number shows that the name is judged before Windows is asked.
    EXPECT_EQ(readingRaises(board.dosPath("LOGS\\CALLERS;1")), ErrorNumber::BadFileName);
    const std::string drive = unknownDrive();
    // Without a free letter the paths below would have no drive and test something else, so the
    // test stops here.
    ASSERT_FALSE(drive.empty());
    EXPECT_EQ(readingRaises(drive + "\\CALLERS.LOG"), ErrorNumber::DeviceUnavailable);
    EXPECT_EQ(readingRaises(drive + "CALLERS.LOG"), ErrorNumber::DeviceUnavailable);
}

// Wine keeps locks for LockFileEx alone: its reads pass over them.
bool underWine() {
    // Only Wine's ntdll exports this function. The library is loaded in every process, so its
    // handle is looked up without taking a reference that would need releasing.
    const HMODULE ntdll = ::GetModuleHandleW(L"ntdll.dll");
    return ntdll != nullptr && ::GetProcAddress(ntdll, "wine_get_version") != nullptr;
}

// Both ways of reading a block fail alike.
TEST_F(WindowsFilesTest, ALockedRangeRefusesTheReadOfItsBlock) {
    if (underWine()) {
        GTEST_SKIP() << "Wine does not hold reads to the locks of other handles";
    }
    // Shares reading and writing, so the open below succeeds and the lock is first met by the
    // read.
    const Hold locked = Hold::locked(board.path() / "LOGS/CALLERS.LOG");
    std::unique_ptr<ReadableFile> file = files.openForReading(board.dosPath("LOGS\\CALLERS.LOG"));
    std::vector<char> block(512);
    // Both reads start at offset 0 and so overlap the locked bytes 0 to 3. One locked byte in the
    // range is enough for Windows to refuse the whole read.
    const std::optional<RunError> byRead = testing::raisedBy([&] { file->read(block); });
    const std::optional<RunError> byReadAt = testing::raisedBy([&] { file->readAt(block, 0); });
    for (const std::optional<RunError>& raised : {byRead, byReadAt}) {
        ASSERT_TRUE(raised);
        EXPECT_EQ(raised->number(), ErrorNumber::PermissionDenied);
        EXPECT_EQ(raised->operation(), Operation::ReadBlock);
    }
}

TEST_F(WindowsFilesTest, AHandleWithoutReadAccessFailsBothWaysOfReadingAlike) {
    // Built on a handle opened for writing only, as openForReading is not a way to get a file that
    // cannot be read.
    WindowsReadableFile file(UniqueHandle(
        ::CreateFileW((board.path() / "TOPTEN.ANS").c_str(), GENERIC_WRITE, FILE_SHARE_READ,
                      nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr)));
    ASSERT_TRUE(file.readsAtOffsets());
    std::vector<char> block(16);
    const std::optional<RunError> byRead = testing::raisedBy([&] { file.read(block); });
    const std::optional<RunError> byReadAt = testing::raisedBy([&] { file.readAt(block, 0); });
    ASSERT_TRUE(byRead);
    ASSERT_TRUE(byReadAt);
    EXPECT_EQ(byRead->number(), ErrorNumber::PathFileAccessError);
    EXPECT_EQ(byReadAt->number(), byRead->number());
    // The number alone could hide a difference, since several Windows codes share it; the raw code
    // has to agree too.
    EXPECT_EQ(byReadAt->systemError(), byRead->systemError());
    EXPECT_EQ(byReadAt->operation(), Operation::ReadBlock);
}

TEST_F(WindowsFilesTest, ReadsAFileOnADiskAtOffsets) {
    // An odd length, 307,207 bytes, so that the file ends inside a block whatever even block size
    // reads it.
    const std::string bytes = testing::numberedLines(300 * 1024 + 7);
    board.write("BIG.LOG", bytes);
    std::unique_ptr<ReadableFile> file = files.openForReading(board.dosPath("BIG.LOG"));
    ASSERT_TRUE(file->readsAtOffsets());
    testing::expectReadsAtOffsets(*file, bytes);
    file->close();
}

// Their bytes come once, as they are written or made: read only from where they are.
TEST_F(WindowsFilesTest, APipeAndADeviceDoNotReadAtOffsets) {
    HANDLE output = nullptr;
    HANDLE input = nullptr;
    ASSERT_TRUE(::CreatePipe(&output, &input, nullptr, 0));
    const UniqueHandle pipeInput(input);
    // The braces are needed: with parentheses this line would declare a function that takes a
    // UniqueHandle named output.
    WindowsReadableFile pipe{UniqueHandle(output)};
    EXPECT_FALSE(pipe.readsAtOffsets());
    DWORD written = 0;
    ASSERT_TRUE(::WriteFile(pipeInput.get(), "abc", 3, &written, nullptr));
    std::vector<char> block(16);
    // The three bytes are already in the pipe, so the read has to return them and not wait for the
    // 16 it has room for.
    EXPECT_EQ(pipe.read(block), 3u);

    const WindowsReadableFile device(UniqueHandle(
        ::CreateFileW(L"NUL", GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr)));
    EXPECT_FALSE(device.readsAtOffsets());
}

TEST_F(WindowsFilesTest, ReplacesTheTargetOnlyAtCommitAndLeavesNoOtherFile) {
    const std::string target = board.dosPath("TOPTEN.ANS");
    {
        std::unique_ptr<WritableFile> file = files.openForWriting(target);
        file->write(std::string_view("the new bulletin\r\n"));
        // Read between write and commit: the target must still hold its old bytes for anyone who
        // opens it now.
        EXPECT_EQ(board.read("TOPTEN.ANS"), "an earlier bulletin\r\n");
        file->commit();
    }
    EXPECT_EQ(board.read("TOPTEN.ANS"), "the new bulletin\r\n");
    {
        // Leaves the scope without a commit, so the destructor has to drop the new bytes and
        // whatever file held them.
        std::unique_ptr<WritableFile> file = files.openForWriting(target);
        file->write(std::string_view("never committed\r\n"));
    }
    EXPECT_EQ(board.read("TOPTEN.ANS"), "the new bulletin\r\n");
    EXPECT_EQ(testing::entryNames(board.path()),
              (std::set<std::string>{"FOLDER", "LOGS", "TOPTEN.ANS"}));
}

// The existing entry keeps its own name; a new one gets the name as given,
// as a plain file that a board lists.
TEST_F(WindowsFilesTest, KeepsTheExistingNameAndMakesNewFilesVisible) {
    writePath(files, board.dosPath("topten.ans"), "replaced\r\n");
    writePath(files, board.dosPath("New.Txt"), "new\r\n");

    EXPECT_EQ(testing::entryNames(board.path()),
              (std::set<std::string>{"FOLDER", "LOGS", "New.Txt", "TOPTEN.ANS"}));
    EXPECT_EQ(board.read("TOPTEN.ANS"), "replaced\r\n");
    for (const char* name : {"TOPTEN.ANS", "New.Txt"}) {
        // A missing file does not slip through: the call then returns a value with all bits set,
        // and the check below fails.
        const DWORD attributes = ::GetFileAttributesW((board.path() / name).c_str());
        EXPECT_EQ(attributes & (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_READONLY), 0u) << name;
    }
}

TEST_F(WindowsFilesTest, RefusesToReplaceWithTheNumberOfEachReason) {
    board.write("READONLY.TXT", "kept\r\n");
    ::SetFileAttributesW((board.path() / "READONLY.TXT").c_str(), FILE_ATTRIBUTE_READONLY);
    board.write("LOCKED.TXT", "kept\r\n");
    board.write("SHOWN.TXT", "kept\r\n");
    const Hold unshared = Hold::unshared(board.path() / "TOPTEN.ANS");
    const Hold locked = Hold::locked(board.path() / "LOCKED.TXT");
    const Hold shown = Hold::sharedButNotForDeletion(board.path() / "SHOWN.TXT");

    EXPECT_EQ(writingRaises(board.dosPath("READONLY.TXT")), ErrorNumber::PathFileAccessError);
    EXPECT_EQ(writingRaises(board.dosPath("FOLDER")), ErrorNumber::PathFileAccessError);
    EXPECT_EQ(writingRaises(board.dosPath("LOGS\\")), ErrorNumber::PathFileAccessError);
    EXPECT_EQ(writingRaises(board.dosPath("NOSUCH\\TOPTEN.TXT")), ErrorNumber::PathNotFound);
    // This target and the two after it are held to the end of the test, so each write sits out the
    // whole wait; the fixture's clock keeps that from taking real time.
    EXPECT_EQ(writingRaises(board.dosPath("TOPTEN.ANS")), ErrorNumber::PermissionDenied);
    EXPECT_EQ(writingRaises(board.dosPath("LOCKED.TXT")), ErrorNumber::PermissionDenied);
    EXPECT_EQ(writingRaises(board.dosPath("SHOWN.TXT")), ErrorNumber::PermissionDenied);

    ::SetFileAttributesW((board.path() / "READONLY.TXT").c_str(), FILE_ATTRIBUTE_NORMAL);
    EXPECT_EQ(board.read("READONLY.TXT"), "kept\r\n");
    EXPECT_EQ(testing::entryNames(board.path()),
              (std::set<std::string>{"FOLDER", "LOCKED.TXT", "LOGS", "READONLY.TXT", "SHOWN.TXT",
                                     "TOPTEN.ANS"}));
}

// A reader that lets go during the wait is no failure: the replace goes on
// at the next attempt. One that does not is "Permission denied" that says so,
// once the whole wait is over, with the target as it was.
TEST_F(WindowsFilesTest, WaitsForAHeldTargetToBeLetGo) {
    using std::chrono::milliseconds;
    using Pauses = std::vector<milliseconds>;
    struct Case {
        const char* name;
        // A plain function pointer, which cannot carry default arguments. Hold::locked has a
        // second parameter and does not fit, so lockedAlone stands in the table.
        Hold (*hold)(const fs::path&);
    };
    const Case holds[] = {
        {"shared for reading", Hold::sharedForReading},
        {"shared but not for deletion", Hold::sharedButNotForDeletion},
        {"not shared", Hold::unshared},
        {"a part locked", Hold::lockedAlone},
    };
    const std::string target = board.dosPath("TOPTEN.ANS");
    for (const Case& c : holds) {
        SCOPED_TRACE(c.name);
        {
            testing::PausingClock letGo;
            WindowsFileSystem waiting{letGo};
            Hold hold = c.hold(board.path() / "TOPTEN.ANS");
            // Pauses are numbered from 1. Letting go in the third means that the attempt after it
            // succeeds, so exactly three pauses are recorded, each twice as long as the one
            // before.
            letGo.atPause([&](std::size_t pause) {
                if (pause == 3) {
                    hold.file.reset();
                }
            });
            writePath(waiting, target, "written once let go\r\n");
            EXPECT_EQ(board.read("TOPTEN.ANS"), "written once let go\r\n");
            EXPECT_EQ(letGo.pauses(),
                      (Pauses{milliseconds(50), milliseconds(100), milliseconds(200)}));
        }
        // Puts the old text back, which the second half and the next kind of hold both expect to
        // find.
        board.write("TOPTEN.ANS", "an earlier bulletin\r\n");
        {
            testing::PausingClock keptHeld;
            WindowsFileSystem waiting{keptHeld};
            const Hold hold = c.hold(board.path() / "TOPTEN.ANS");
            const std::optional<RunError> raised =
                testing::raisedBy([&] { writePath(waiting, target, "never written\r\n"); });
            ASSERT_TRUE(raised);
            EXPECT_EQ(raised->number(), ErrorNumber::PermissionDenied);
            EXPECT_EQ(raised->operation(), Operation::OpenForWriting);
            EXPECT_EQ(raised->cause(), FailureCause::HeldOpen);
            milliseconds waited{0};
            for (const milliseconds pause : keptHeld.pauses()) {
                waited += pause;
            }
            // Only the sum is checked. Doubling from 50 reaches 3150 ms after six pauses, and a
            // seventh of 3200 would overshoot, so the last pauses have to be cut to fit the limit.
            EXPECT_EQ(waited, milliseconds(5000));
            EXPECT_EQ(waiting.failureReason(*raised, target),
                      "held open by another program; waited 5 seconds for it to let go");
        }
        // Stands after the block because the hold has ended there; an unshared one would refuse
        // this read as well.
        EXPECT_EQ(board.read("TOPTEN.ANS"), "an earlier bulletin\r\n");
        EXPECT_EQ(testing::entryNames(board.path()),
                  (std::set<std::string>{"FOLDER", "LOGS", "TOPTEN.ANS"}));
    }
}

// A reader that opens the bulletin after the check, while the new one is
// written, is waited for at the commit.
TEST_F(WindowsFilesTest, WaitsAtTheCommitForAReaderThatCameSinceTheCheck) {
    const std::string target = board.dosPath("TOPTEN.ANS");
    for (const bool letsGo : {true, false}) {
        SCOPED_TRACE(letsGo ? "lets go" : "keeps it");
        testing::PausingClock waitClock;
        WindowsFileSystem waiting{waitClock};
        // Opened while nobody holds the target, so the check at the opening passes and the hold
        // taken below is first met by the commit.
        std::unique_ptr<WritableFile> file = waiting.openForWriting(target);
        file->write(std::string_view("the new bulletin\r\n"));
        Hold hold = Hold::sharedForReading(board.path() / "TOPTEN.ANS");
        waitClock.atPause([&](std::size_t pause) {
            if (letsGo && pause == 2) {
                hold.file.reset();
            }
        });
        const std::optional<RunError> raised = testing::raisedBy([&] { file->commit(); });
        // The writer goes first, so that what it leaves behind is cleared before the entries are
        // listed; then the reader goes, so that the target can be written again for the next
        // round.
        file.reset();
        hold.file.reset();
        if (letsGo) {
            EXPECT_FALSE(raised);
            EXPECT_EQ(board.read("TOPTEN.ANS"), "the new bulletin\r\n");
            EXPECT_EQ(waitClock.pauses().size(), 2u);
        } else {
            ASSERT_TRUE(raised);
            EXPECT_EQ(raised->number(), ErrorNumber::PermissionDenied);
            // The same hold found at the opening is reported as OpenForWriting; here the operation
            // tells that it was met at the replacement.
            EXPECT_EQ(raised->operation(), Operation::ReplaceFile);
            EXPECT_EQ(raised->cause(), FailureCause::HeldOpen);
            EXPECT_EQ(board.read("TOPTEN.ANS"), "an earlier bulletin\r\n");
        }
        EXPECT_EQ(testing::entryNames(board.path()),
                  (std::set<std::string>{"FOLDER", "LOGS", "TOPTEN.ANS"}));
        board.write("TOPTEN.ANS", "an earlier bulletin\r\n");
    }
}

}  // namespace
}  // namespace bramwick
