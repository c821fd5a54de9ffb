// Whole runs on small boards: both bulletins and standard output compared byte
// for byte with the files committed beside each board, at every width of the
// scan's block pass.

#include <gtest/gtest.h>

#include <array>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

#include "e2e/binary_run.hpp"
#include "e2e/golden_boards.hpp"
#include "support/temp_folder.hpp"

namespace bramwick::testing {
namespace {

std::string today() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char text[11];
    std::strftime(text, sizeof text, "%m-%d-%Y", &local);
    return text;
}

// The expected bulletin with the day of the run in place of MM-DD-YYYY.
std::string expectedOn(const std::filesystem::path& file, const std::string& date) {
    std::string bytes = fileBytes(file);
    const std::size_t at = bytes.find("MM-DD-YYYY");
    if (at != std::string::npos) {
        bytes.replace(at, 10, date);
    }
    return bytes;
}

void expectBulletins(const std::filesystem::path& board, const TempFolder& run,
                     const std::string& dayBefore) {
    const std::string dayAfter = today();
    for (const char* name : {"TOPTEN.ANS", "TOPTEN.TXT"}) {
        const std::string written = run.read(name);
        const std::string extension = std::string(name) == "TOPTEN.ANS" ? "ans" : "txt";
        const std::filesystem::path golden = board / ("expected." + extension);
        // A run that passes midnight may show either day.
        if (written != expectedOn(golden, dayBefore)) {
            EXPECT_EQ(written, expectedOn(golden, dayAfter)) << name << " of " << board;
        }
    }
}

class BulletinGoldenTest : public GoldenBoardTest {};

TEST_P(BulletinGoldenTest, WritesTheCommittedBytes) {
    const std::filesystem::path board = boardFolder();
    TempFolder run;
    run.write("bramwick.cfg", fileBytes(board / "bramwick.cfg"));
    run.write("callers.log", fileBytes(board / "callers.log"));
    const std::string dayBefore = today();

    const BinaryResult result = runBinary(run.path());

    EXPECT_EQ(result.exitStatus, 0);
    EXPECT_EQ(result.standardOutput, fileBytes(board / "expected.out"));
    expectBulletins(board, run, dayBefore);
}

INSTANTIATE_TEST_SUITE_P(Boards, BulletinGoldenTest, atEachWidth(boardsWithALog), boardAtWidthName);

// Ten million downloads of one name: the count is printed in exponent form.
// The log is large enough to be read in pieces.
class BigCountGoldenTest : public GoldenBoardTest {};

TEST_P(BigCountGoldenTest, CountBeyondSevenDigits) {
    const std::filesystem::path board = boardFolder();
    TempFolder run;
    run.write("bramwick.cfg", fileBytes(board / "bramwick.cfg"));
    {
        // The shortest download field that yields a name: 14 bytes, "\B", 12 bytes.
        const std::string field = "Downloaded    \\B123456789012,";
        std::string block;
        for (int i = 0; i < 100000; ++i) {
            block += field;
        }
        std::ofstream log(run.path() / "callers.log", std::ios::binary);
        for (int i = 0; i < 100; ++i) {
            log << block;
        }
        for (int i = 0; i < 7; ++i) {
            log << "Downloaded    D:\\UP\\SEVEN.ZIP at 08:13:02\r\n";
        }
    }
    const std::string dayBefore = today();

    const BinaryResult result = runBinary(run.path());

    EXPECT_EQ(result.exitStatus, 0);
    EXPECT_EQ(result.standardOutput.size(),
              std::string("Processing Callers.log\r\n").size() + 10000007);
    expectBulletins(board, run, dayBefore);
}

INSTANTIATE_TEST_SUITE_P(Boards, BigCountGoldenTest,
                         atEachWidth(std::array<std::string_view, 1>{"big-count"}),
                         boardAtWidthName);

}  // namespace
}  // namespace bramwick::testing
