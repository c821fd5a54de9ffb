// Whole runs of the built program on a caller log that goes wrong in the
// middle of the run, at many moments, on one processor, on two and on all:
// its reads start failing, as on a network mount that dies, or a rotation
// cuts it short. Every run ends, soon, with the report of the read, and
// leaves the bulletins as they were (or, where the trouble comes only after
// so many milliseconds, may be done by then, with the whole log's bulletins).

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "e2e/binary_run.hpp"
#include "e2e/instrumented_runs.hpp"
#include "support/temp_folder.hpp"

namespace bramwick::testing {
namespace {

constexpr const char* oldBulletin = "an earlier bulletin\r\n";
constexpr std::string_view report =
    "\r\nDevice I/O error in module BRAMWICK at address 0006:0002\r\n";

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

// A moment for the trouble to come: a variable of the library loaded into
// the run, and its value.
struct Moment {
    const char* variable;
    const char* value;
};

// taskset's lists of processors; "all" runs without it.
constexpr const char* processorLists[] = {"0", "0-1", "all"};

class LogFaults : public ::testing::Test {
  protected:
    void SetUp() override {
        if (!preloadIsOurs()) {
            GTEST_SKIP() << "valgrind or a sanitizer loads its own library first";
        }
        board_.write("bramwick.cfg", "\r\n\r\nTOPTEN.ANS\r\nTOPTEN.TXT\r\n\r\nTop Files\r\n\r\n");
        board_.write("callers.log", log_);
        ASSERT_EQ(runBinary(board_.path()).exitStatus, 0);
        plain_ = board_.read("TOPTEN.TXT");
    }

    // A run on `processors` with `library` loaded and `settings` (its
    // variables) in its environment, on the whole log and earlier bulletins.
    ChildResult run(const char* library, const std::vector<std::string>& settings,
                    const std::string& processors, const std::vector<std::string>& arguments = {}) {
        board_.write("callers.log", log_);
        board_.write("TOPTEN.ANS", oldBulletin);
        board_.write("TOPTEN.TXT", oldBulletin);
        std::vector<std::string> command{"env", std::string("LD_PRELOAD=") + library};
        command.insert(command.end(), settings.begin(), settings.end());
        command.insert(command.end(), {"timeout", "20"});
        if (processors != "all") {
            command.insert(command.end(), {"taskset", "-c", processors});
        }
        command.push_back(programPath().string());
        command.insert(command.end(), arguments.begin(), arguments.end());
        return runChild(command, {.folder = board_.path()});
    }

    // The run ended with the report of the scan's read and the line that
    // gives `reason`, the bulletins as they were.
    void expectTheReport(const ChildResult& result, std::string_view reason) const {
        // timeout's 124 is a run that never ended.
        ASSERT_EQ(result.exitStatus, 57) << result.standardError;
        EXPECT_TRUE(result.standardOutput.starts_with("Processing Callers.log\r\n"));
        EXPECT_TRUE(result.standardOutput.ends_with(report))
            << result.standardOutput.substr(result.standardOutput.size() - 80);
        EXPECT_EQ(result.standardError,
                  "bramwick: " + std::filesystem::canonical(board_.path()).string() +
                      "/callers.log: Device I/O error (" + std::string(reason) + ")\n");
        expectBulletinsAsTheyWere();
    }

    void expectBulletinsAsTheyWere() const {
        EXPECT_EQ(board_.read("TOPTEN.ANS"), oldBulletin);
        EXPECT_EQ(board_.read("TOPTEN.TXT"), oldBulletin);
    }

    const std::string log_ = callerLog();
    TempFolder board_;
    std::string plain_;  // of the whole log
};

TEST_F(LogFaults, ReadsThatStartFailingEndTheRunWithTheReportOfTheRead) {
    const Moment moments[] = {
        {"FAILING_READS_AFTER", "0"},    {"FAILING_READS_AFTER", "1"},
        {"FAILING_READS_AFTER", "2"},    {"FAILING_READS_AFTER", "5"},
        {"FAILING_READS_AFTER", "13"},   {"FAILING_READS_AFTER", "40"},
        {"FAILING_READS_AFTER", "90"},   {"FAILING_READS_AFTER_MS", "1"},
        {"FAILING_READS_AFTER_MS", "2"}, {"FAILING_READS_AFTER_MS", "3"},
        {"FAILING_READS_AFTER_MS", "5"}, {"FAILING_READS_AFTER_MS", "8"},
    };
    for (const std::string processors : processorLists) {
        for (const Moment& moment : moments) {
            SCOPED_TRACE(std::string(moment.variable) + "=" + moment.value + " on processors " +
                         processors);
            const ChildResult result = run(BRAMWICK_FAILING_READS,
                                           {"FAILING_READS_FILE=/callers.log",
                                            std::string(moment.variable) + "=" + moment.value},
                                           processors);
            // A run quicker than the milliseconds is done before its reads fail.
            if (result.exitStatus == 0 && std::string_view(moment.variable).ends_with("_MS")) {
                EXPECT_EQ(board_.read("TOPTEN.TXT"), plain_);
                continue;
            }
            expectTheReport(result, "Input/output error");
        }
    }
}

// A rotation that copies the log and truncates it (to nothing), or a plain
// truncation (to a part), while the run reads it: whatever the threads had
// read of the log before the cut, nothing of it is counted. A run that met no
// cut counts the whole log.
TEST_F(LogFaults, ALogCutShortUnderTheRunEndsItWithTheReport) {
    const std::string half = std::to_string(log_.size() / 2 + 11);
    const std::string nearEnd = std::to_string(log_.size() - 100);
    const Moment moments[] = {
        {"ROTATED_LOG_AT", "0"},
        {"ROTATED_LOG_AT", "1"},
        {"ROTATED_LOG_AT", "4000000"},
        {"ROTATED_LOG_AT", "11000000"},
        {"ROTATED_LOG_AT", nearEnd.c_str()},
        {"ROTATED_LOG_AFTER_MS", "1"},
        {"ROTATED_LOG_AFTER_MS", "2"},
        {"ROTATED_LOG_AFTER_MS", "4"},
        {"ROTATED_LOG_AFTER_MS", "8"},
    };
    for (const std::string processors : processorLists) {
        for (const Moment& moment : moments) {
            for (const std::string& length : {std::string("0"), half}) {
                const std::string setting = std::string(moment.variable) + "=" + moment.value;
                SCOPED_TRACE(::testing::Message() << setting << ", cut to " << length
                                                  << " bytes, on processors " << processors);
                const ChildResult result =
                    run(BRAMWICK_ROTATED_LOG,
                        {"ROTATED_LOG_FILE=/callers.log", setting, "ROTATED_LOG_TO=" + length},
                        processors);
                if (result.exitStatus == 0 && board_.read("callers.log") == log_) {
                    EXPECT_EQ(board_.read("TOPTEN.TXT"), plain_);
                    continue;
                }
                expectTheReport(result,
                                "it shrank while it was read: rotated or truncated; run again");
            }
        }
    }
}

// A rotation that renames the log away and makes a new one leaves the run
// reading the log that it opened, to its end: the bulletins of the whole.
TEST_F(LogFaults, ALogRenamedAwayAndMadeAnewIsReadAsItWasOpened) {
    for (const std::string processors : processorLists) {
        for (const char* offset : {"0", "6000000"}) {
            SCOPED_TRACE(std::string("renamed at offset ") + offset + " on processors " +
                         processors);
            const ChildResult result = run(BRAMWICK_ROTATED_LOG,
                                           {"ROTATED_LOG_FILE=/callers.log", "ROTATED_LOG_RENAME=1",
                                            std::string("ROTATED_LOG_AT=") + offset},
                                           processors);
            EXPECT_EQ(result.exitStatus, 0) << result.standardError;
            EXPECT_EQ(board_.read("TOPTEN.TXT"), plain_);
            EXPECT_EQ(board_.read("callers.log"), "");
            EXPECT_EQ(board_.read("callers.log.1"), log_);
        }
    }
}

// The listing of a log cut short is no listing: nothing on standard output.
TEST_F(LogFaults, AListingOfALogCutShortPrintsNothing) {
    for (const std::string processors : processorLists) {
        SCOPED_TRACE("on processors " + processors);
        const ChildResult result =
            run(BRAMWICK_ROTATED_LOG, {"ROTATED_LOG_FILE=/callers.log", "ROTATED_LOG_AT=6000000"},
                processors, {"--list"});
        EXPECT_EQ(result.exitStatus, 57) << result.standardError;
        EXPECT_EQ(result.standardOutput, "");
        EXPECT_NE(result.standardError.find("/callers.log: Device I/O error (it shrank"),
                  std::string::npos)
            << result.standardError;
        expectBulletinsAsTheyWere();
    }
}

}  // namespace
}  // namespace bramwick::testing
