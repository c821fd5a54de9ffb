// Whole runs of the built program on a caller log whose reads start failing
// in the middle of the run, as on a network mount that dies: at many
// moments, on one processor, on two and on all. Every run ends, soon, with
// the report of the read, and leaves the bulletins as they were (or, with
// reads that fail only after so many milliseconds, may be done by then).

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "e2e/binary_run.hpp"
#include "support/temp_folder.hpp"

namespace bramwick::testing {
namespace {

constexpr const char* oldBulletin = "an earlier bulletin\r\n";
constexpr std::string_view report =
    "\r\nDevice I/O error in module BRAMWICK at address 0006:0002\r\n";

// A library loaded ahead of the program's own would push aside what valgrind
// and the sanitizers load there.
bool preloadIsOurs() {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    return false;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
    return false;
#endif
#endif
    const char* preload = std::getenv("LD_PRELOAD");
    return preload == nullptr || std::string_view(preload).empty();
}

// Several pieces of a mebibyte for the workers, and 40 names.
std::string callerLog() {
    std::string log;
    char line[128];
    for (int entry = 0; log.size() < 12 * 1024 * 1024; ++entry) {
        const int length = std::snprintf(line, sizeof line,
                                         "    Downloaded    D:\\UP\\F%02d.ZIP at 08:13:02\r\n"
                                         "*** Ines Brandt on at 08:02:56 01-01-1994\r\n",
                                         entry % 40);
        log.append(line, static_cast<std::size_t>(length));
    }
    return log;
}

struct Moment {
    const char* variable;  // FAILING_READS_AFTER or FAILING_READS_AFTER_MS
    const char* value;
};

TEST(FailingReads, EndTheRunWithTheReportOfTheRead) {
    if (!preloadIsOurs()) {
        GTEST_SKIP() << "valgrind or a sanitizer loads its own library first";
    }
    TempFolder board;
    board.write("bramwick.cfg", "\r\n\r\nTOPTEN.ANS\r\nTOPTEN.TXT\r\n\r\nTop Files\r\n\r\n");
    board.write("callers.log", callerLog());
    ASSERT_EQ(runBinary(board.path()).exitStatus, 0);
    const std::string plain = board.read("TOPTEN.TXT");
    const std::string logLine = "bramwick: " + std::filesystem::canonical(board.path()).string() +
                                "/callers.log: Device I/O error (Input/output error)\n";
    const Moment moments[] = {
        {"FAILING_READS_AFTER", "0"},    {"FAILING_READS_AFTER", "1"},
        {"FAILING_READS_AFTER", "2"},    {"FAILING_READS_AFTER", "5"},
        {"FAILING_READS_AFTER", "13"},   {"FAILING_READS_AFTER", "40"},
        {"FAILING_READS_AFTER", "90"},   {"FAILING_READS_AFTER_MS", "1"},
        {"FAILING_READS_AFTER_MS", "2"}, {"FAILING_READS_AFTER_MS", "3"},
        {"FAILING_READS_AFTER_MS", "5"}, {"FAILING_READS_AFTER_MS", "8"},
    };
    // taskset's list of processors; "all" runs without it.
    for (const std::string processors : {"0", "0-1", "all"}) {
        for (const Moment& moment : moments) {
            SCOPED_TRACE(std::string(moment.variable) + "=" + moment.value + " on processors " +
                         processors);
            board.write("TOPTEN.ANS", oldBulletin);
            board.write("TOPTEN.TXT", oldBulletin);
            std::vector<std::string> command{"env",
                                             std::string("LD_PRELOAD=") + BRAMWICK_FAILING_READS,
                                             "FAILING_READS_FILE=/callers.log",
                                             std::string(moment.variable) + "=" + moment.value,
                                             "timeout",
                                             "20"};
            if (processors != "all") {
                command.insert(command.end(), {"taskset", "-c", processors});
            }
            command.push_back(programPath().string());
            const ChildResult result = runChild(command, {.folder = board.path()});
            // A run quicker than the milliseconds is done before its reads fail.
            if (result.exitStatus == 0 && std::string_view(moment.variable).ends_with("_MS")) {
                EXPECT_EQ(board.read("TOPTEN.TXT"), plain);
                continue;
            }
            // timeout's 124 is a run that never ended.
            ASSERT_EQ(result.exitStatus, 57) << result.standardError;
            EXPECT_TRUE(result.standardOutput.starts_with("Processing Callers.log\r\n"));
            EXPECT_TRUE(result.standardOutput.ends_with(report))
                << result.standardOutput.substr(result.standardOutput.size() - 80);
            EXPECT_EQ(result.standardError, logLine);
            EXPECT_EQ(board.read("TOPTEN.ANS"), oldBulletin);
            EXPECT_EQ(board.read("TOPTEN.TXT"), oldBulletin);
        }
    }
}

}  // namespace
}  // namespace bramwick::testing
