// Whole runs whose bulletins go to a disk that fills up: the report of the
// platform's own "no space" error, the bulletins written before it complete,
// the one being written as it was, and nothing left beside them.

#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <ostream>
#include <string>

#include "e2e/binary_run.hpp"
#include "support/temp_folder.hpp"
#include "support/tiny_disk.hpp"

namespace bramwick::testing {
namespace {

constexpr const char* oldAnsi = "the ANSI bulletin of an earlier run\r\n";
constexpr const char* oldPlain = "the plain bulletin of an earlier run\r\n";
constexpr const char* progress = "Processing Callers.log\r\n.";

struct FullDisk {
    const char* name;
    bool oldAnsiThere;   // an ANSI bulletin of an earlier run is on the disk
    std::size_t blocks;  // left free for the run; a bulletin fits in one
    std::string report;
};

// Names the case in the test's output instead of its bytes.
void PrintTo(const FullDisk& c, std::ostream* out) {
    *out << c.name;
}

class FullDiskTest : public ::testing::TestWithParam<FullDisk> {};

TEST_P(FullDiskTest, ReportsDiskFullAndKeepsEveryBulletinWhole) {
    const FullDisk& c = GetParam();
    if (geteuid() != 0) {
        GTEST_SKIP() << "mounting a small disk needs root";
    }
    TempFolder board;
    TinyDisk disk(board.path() / "BULL");
    if (disk.error() != 0) {
        GTEST_SKIP() << "cannot mount a small disk: " << std::strerror(disk.error());
    }
    board.write("bramwick.cfg",
                "LOGS\\\r\nBULL\\\r\nTOPTEN.ANS\r\nTOPTEN.TXT\r\n\r\nTitle\r\n\r\n");
    board.write("LOGS/callers.log", "Downloaded    D:\\UP\\GAME.ZIP at 08:13:02\r\n");
    if (c.oldAnsiThere) {
        board.write("BULL/TOPTEN.ANS", oldAnsi);
    }
    board.write("BULL/TOPTEN.TXT", oldPlain);
    disk.fillLeaving(c.blocks);
    ASSERT_EQ(disk.freeBytes(), c.blocks * disk.blockSize());
    const auto before = folderContents(board.path() / "BULL");

    const BinaryResult result = runBinary(board.path());

    EXPECT_EQ(result.standardOutput, std::string(progress) + c.report);
    EXPECT_EQ(result.exitStatus, 61);
    EXPECT_EQ(board.read("BULL/TOPTEN.TXT"), oldPlain);
    auto after = folderContents(board.path() / "BULL");
    if (c.blocks > 0) {
        // The ANSI bulletin took the last block and is whole.
        ASSERT_EQ(after.size(), before.size() + 1);
        const std::string ansi = board.read("BULL/TOPTEN.ANS");
        EXPECT_NE(ansi.find("TOP TEN FILES DOWNLOADED"), std::string::npos);
        EXPECT_TRUE(ansi.ends_with("\r\n\r\n"));
        std::erase_if(after, [](const auto& file) { return file.first == "TOPTEN.ANS"; });
    }
    EXPECT_EQ(after, before) << "a bulletin changed, or a new file was left beside them";
}

INSTANTIATE_TEST_SUITE_P(
    Runs, FullDiskTest,
    ::testing::Values(FullDisk{"WhileThePlainBulletinIsWritten", false, 1,
                               "\r\nDisk full in module BRAMWICK at address 000A:0012\r\n"},
                      FullDisk{"WhileTheAnsiBulletinIsWritten", true, 0,
                               "\r\nDisk full in module BRAMWICK at address 0008:0012\r\n"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace bramwick::testing
