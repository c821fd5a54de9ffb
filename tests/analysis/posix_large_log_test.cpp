// A caller log on the disk that runs past 4 GiB: the downloads beyond that
// are read and counted, field by field and in pieces, as a 32-bit system
// does only with 64-bit file offsets. The log is sparse, a hole of 4 GiB
// between a download at its start and those past its end; the hole reads
// as NULs, which the field rules drop.

#include <sys/stat.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "analysis/scan_caller_log.hpp"
#include "platform/posix/posix_file_system.hpp"
#include "support/counted_marks.hpp"
#include "support/tally_of.hpp"
#include "support/temp_folder.hpp"

namespace bramwick {
namespace {

constexpr std::uint64_t fourGiB = std::uint64_t{1} << 32;

std::string download(const std::string& name) {
    return "    Downloaded    D:\\UP\\" + name + " at 08:13:02\r\n";
}

struct Way {
    const char* what;
    ScanOptions shape;
};

void PrintTo(const Way& way, std::ostream* out) {
    *out << way.what;
}

class LargeLog : public ::testing::TestWithParam<Way> {};

TEST_P(LargeLog, DownloadsPast4GiBAreCounted) {
    testing::TempFolder board;
    const std::filesystem::path log = board.path() / "callers.log";
    board.write("callers.log", download("FIRST.ZIP"));
    std::filesystem::resize_file(log, fourGiB);
    {
        std::ofstream tail(log, std::ios::binary | std::ios::app);
        tail << "\r\n" << download("PAST4G.ZIP") << download("LAST.ZIP") << download("PAST4G.ZIP");
    }
    ASSERT_GT(std::filesystem::file_size(log), fourGiB);
    struct stat status {};
    ASSERT_EQ(stat(log.c_str(), &status), 0);
    if (status.st_blocks > 2048) {
        GTEST_SKIP() << "the temporary folder's file system keeps no sparse files";
    }

    PosixFileSystem files;
    DownloadTally tally;
    testing::CountedMarks marks;
    const ScanResult notes =
        scanCallerLog(files, board.dosPath(""), tally, marks, GetParam().shape);

    EXPECT_FALSE(notes.lineFeedsOnly);
    EXPECT_EQ(marks.marks(), 4u);
    const testing::NameCounts expected{{"FIRST.ZIP", 1}, {"PAST4G.ZIP", 2}, {"LAST.ZIP", 1}};
    EXPECT_EQ(testing::entriesOf(tally), expected);
}

INSTANTIATE_TEST_SUITE_P(Ways, LargeLog,
                         ::testing::Values(Way{"FieldByField", ScanOptions{.workers = 0}},
                                           Way{"InPieces", defaultScanOptions()}),
                         [](const ::testing::TestParamInfo<Way>& info) { return info.param.what; });

}  // namespace
}  // namespace bramwick
