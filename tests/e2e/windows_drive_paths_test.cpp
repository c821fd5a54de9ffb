// Whole runs of bramwick.exe on Windows paths: drive letters are Windows'
// own drives.

#include <gtest/gtest.h>

#include <string>

#include "e2e/binary_run.hpp"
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

}  // namespace
}  // namespace bramwick::testing
