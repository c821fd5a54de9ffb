// Whole runs of bramwick.exe on Windows paths: drive letters are Windows'
// own drives, and a bulletin another program holds is refused.

#include <gtest/gtest.h>

#include <string>

#include "e2e/binary_run.hpp"
#include "platform/windows/unique_handle.hpp"
#include "platform/windows/windows_api.hpp"
#include "support/temp_folder.hpp"

namespace bramwick::testing {
namespace {

std::string settings(const std::string& logDirectory, const std::string& bulletinDirectory) {
    return logDirectory + "\r\n" + bulletinDirectory +
           "\r\nTOPTEN.ANS\r\nTOPTEN.TXT\r\n\r\nTitle\r\n\r\n";
}

constexpr const char* log = "Downloaded    D:\\UP\\GAME.ZIP at 08:13:02\r\n";

// The board's own path in three forms: from the drive's root with its letter,
// from the root without one, and from the drive's current directory (the
// board, where the run starts).
TEST(WindowsDrivePaths, AbsoluteRootedAndDriveRelativePathsFindTheFiles) {
    TempFolder board;
    board.write("LOGS/callers.log", log);
    std::filesystem::create_directories(board.path() / "BULL");
    const std::string logs = board.dosPath("LOGS\\");
    ASSERT_EQ(logs.substr(1, 2), ":\\") << logs;
    const std::string drive = logs.substr(0, 2);
    const std::string bulletins = board.dosPath("BULL\\");
    for (const std::string& cfg :
         {settings(logs, bulletins), settings(logs.substr(2), bulletins.substr(2)),
          settings(drive + "LOGS\\", drive + "BULL\\")}) {
        SCOPED_TRACE(cfg);
        board.write("bramwick.cfg", cfg);
        std::filesystem::remove(board.path() / "BULL/TOPTEN.TXT");

        const BinaryResult result = runBinary(board.path());

        EXPECT_EQ(result.standardOutput, "Processing Callers.log\r\n.");
        EXPECT_EQ(result.exitStatus, 0);
        EXPECT_NE(board.read("BULL/TOPTEN.TXT").find("GAME.ZIP"), std::string::npos);
    }
}

TEST(WindowsDrivePaths, ABulletinHeldWithoutSharingIsRefused) {
    TempFolder board;
    board.write("bramwick.cfg", settings("", ""));
    board.write("callers.log", log);
    board.write("TOPTEN.ANS", "an earlier bulletin\r\n");
    const UniqueHandle held(::CreateFileW((board.path() / "TOPTEN.ANS").c_str(), GENERIC_READ, 0,
                                          nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    ASSERT_TRUE(held);

    const BinaryResult result = runBinary(board.path());

    EXPECT_EQ(result.standardOutput,
              "Processing Callers.log\r\n."
              "\r\nPermission denied in module BRAMWICK at address 0008:0011\r\n");
    EXPECT_EQ(result.exitStatus, 70);
    EXPECT_EQ(entryNames(board.path()),
              (std::set<std::string>{"TOPTEN.ANS", "bramwick.cfg", "callers.log"}));
}

}  // namespace
}  // namespace bramwick::testing
