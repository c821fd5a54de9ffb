// A log whose lines end in LF alone is refused on its first 64 KiB before the
// scan shows a dot, however long it is and whether it is a file or a FIFO
// that a writer feeds; a log of CR LF, its control, is counted to its end.

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "e2e/binary_in_tmux.hpp"
#include "e2e/binary_run.hpp"
#include "e2e/fifo_writer.hpp"
#include "e2e/golden_boards.hpp"
#include "e2e/instrumented_runs.hpp"
#include "e2e/pane_checks.hpp"
#include "e2e/screen_layout.hpp"
#include "support/occurrences.hpp"
#include "support/temp_folder.hpp"

namespace bramwick::testing {
namespace {

constexpr const char* settings = "\r\n\r\nTOPTEN.ANS\r\nTOPTEN.TXT\r\n\r\nTitle\r\n\r\n";
constexpr const char* progress = "Processing Callers.log\r\n";
constexpr const char* oldBulletin = "an earlier bulletin\r\n";
constexpr std::string_view refusal =
    "Input past end of file in module BRAMWICK at address 0006:0004";

// Lines of `lineEnd` up to `size` bytes, every one a download. A comma ends
// each download field however the lines end, so that a scan of LF lines
// too would show a dot a line.
std::string downloadLines(std::size_t size, std::string_view lineEnd) {
    std::string log;
    char line[96];
    for (int entry = 0; log.size() < size; ++entry) {
        const int length = std::snprintf(
            line, sizeof line, "    Downloaded    D:\\UP\\F%02d.ZIP at 08:13:02,", entry % 40);
        log.append(line, static_cast<std::size_t>(length));
        log += "12-01-1995";
        log += lineEnd;
    }
    return log;
}

// The board, its bulletins from an earlier run, and callers.log: the log
// written, or a FIFO that a thread feeds while the run reads it.
class LogBoard {
  public:
    LogBoard(const std::string& log, bool fifo) {
        board_.write("bramwick.cfg", settings);
        board_.write("TOPTEN.ANS", oldBulletin);
        board_.write("TOPTEN.TXT", oldBulletin);
        if (!fifo) {
            board_.write("callers.log", log);
            return;
        }
        writer_.emplace(board_.path() / "callers.log");
        // A run that refuses the log leaves the rest unread: that write fails.
        feeder_ = std::jthread([this, log] {
            writer_->write(log);
            writer_->close();
        });
    }

    const TempFolder& board() const { return board_; }
    // Once the run is over: the feeder is done.
    void fed() {
        if (feeder_.joinable()) {
            feeder_.join();
        }
    }

  private:
    TempFolder board_;
    std::optional<FifoWriter> writer_;
    std::jthread feeder_;
};

struct Case {
    const char* what;
    std::string log;
    bool refused;
};

std::vector<Case> cases() {
    const std::string crLfStart = downloadLines(64 * 1024, "\r\n");
    std::string lineFeedStart = downloadLines(64 * 1024, "\n");
    lineFeedStart.resize(64 * 1024);
    return {
        {"LF lines, a few", downloadLines(2000, "\n"), true},
        // Past the size from which a file is shared among threads.
        {"LF lines, 12 MiB", downloadLines(12 << 20, "\n"), true},
        {"LF lines for 64 KiB, CR LF after", lineFeedStart + "\r\n" + crLfStart, true},
        {"CR LF lines, a few", downloadLines(2000, "\r\n"), false},
        {"CR LF lines, 12 MiB", downloadLines(12 << 20, "\r\n"), false},
        {"a first LF line, then CR LF", "header\n" + crLfStart, false},
    };
}

TEST(LogLineEndsFirst, LineFeedsAloneAreRefusedBeforeADotIsShown) {
    for (const Case& c : cases()) {
        for (const bool fifo : {false, true}) {
            SCOPED_TRACE(std::string(c.what) + (fifo ? ", a FIFO" : ", a file"));
            LogBoard board(c.log, fifo);
            const std::filesystem::path folder = board.board().path();

            const BinaryResult result = runBinary(folder);
            board.fed();

            if (c.refused) {
                EXPECT_EQ(result.exitStatus, 62);
                EXPECT_EQ(result.standardOutput,
                          progress + ("\r\n" + std::string(refusal) + "\r\n"));
                EXPECT_EQ(result.standardError,
                          "bramwick: " + std::filesystem::canonical(folder).string() +
                              "/callers.log: Input past end of file (its lines end in LF alone; "
                              "DOS line ends, CR LF, are needed: unix2dos converts it)\n");
                EXPECT_EQ(board.board().read("TOPTEN.ANS"), oldBulletin);
                EXPECT_EQ(board.board().read("TOPTEN.TXT"), oldBulletin);
            } else {
                EXPECT_EQ(result.exitStatus, 0) << result.standardError;
                EXPECT_EQ(result.standardOutput,
                          progress + std::string(occurrences(c.log, "Downloaded"), '.'));
                EXPECT_EQ(result.standardError, "");
                EXPECT_NE(board.board().read("TOPTEN.TXT").find("F00.ZIP"), std::string::npos);
            }
        }
    }
}

// The first read of a log of LF lines fails: the failure is the read's, as
// with any log. The second fails: the first bytes, read at once, have
// refused the log by then, and it is never made.
TEST(LogLineEndsFirst, AReadThatFailsAmongTheFirstBytesIsReportedAsARead) {
    if (!preloadIsOurs()) {
        GTEST_SKIP() << "valgrind or a sanitizer loads its own library first";
    }
    const std::string log = downloadLines(12 << 20, "\n");
    // On one processor, read from start to end; on all, at offsets.
    for (const bool oneProcessor : {true, false}) {
        for (const bool firstFails : {true, false}) {
            SCOPED_TRACE(std::string(firstFails ? "the first read fails" : "the second fails") +
                         (oneProcessor ? ", one processor" : ", all"));
            LogBoard board(log, false);
            const std::filesystem::path folder = board.board().path();
            std::vector<std::string> command{
                "env", std::string("LD_PRELOAD=") + BRAMWICK_FAILING_READS,
                "FAILING_READS_FILE=/callers.log",
                std::string("FAILING_READS_AFTER=") + (firstFails ? "0" : "1")};
            if (oneProcessor) {
                command.insert(command.end(), {"taskset", "-c", "0"});
            }
            command.push_back(programPath().string());

            const ChildResult result = runChild(command, {.folder = folder});

            const std::string line =
                "bramwick: " + std::filesystem::canonical(folder).string() + "/callers.log: ";
            if (firstFails) {
                EXPECT_EQ(result.exitStatus, 57);
                EXPECT_EQ(result.standardOutput,
                          progress + std::string("\r\nDevice I/O error in module BRAMWICK at "
                                                 "address 0006:0002\r\n"));
                EXPECT_EQ(result.standardError, line + "Device I/O error (Input/output error)\n");
            } else {
                EXPECT_EQ(result.exitStatus, 62);
                EXPECT_EQ(result.standardOutput,
                          progress + ("\r\n" + std::string(refusal) + "\r\n"));
                EXPECT_TRUE(result.standardError.starts_with(line + "Input past end of file"))
                    << result.standardError;
            }
            EXPECT_EQ(board.board().read("TOPTEN.ANS"), oldBulletin);
            EXPECT_EQ(board.board().read("TOPTEN.TXT"), oldBulletin);
        }
    }
}

// On the screen: the progress text, and the report on the row below it,
// where the dots would be; as the terminal got them, no dot between the two.
TEST(LogLineEndsFirst, TheScreenShowsNoDotBeforeTheReport) {
    for (const bool fifo : {false, true}) {
        SCOPED_TRACE(fifo ? "a FIFO" : "a file");
        LogBoard board(downloadLines(12 << 20, "\n"), fifo);
        const std::filesystem::path folder = board.board().path();
        TempFolder record;
        const std::filesystem::path bytes = record.path() / "pane";
        BinaryInTmux run(folder, waitForGo, {}, "", {programPath().string()});
        const TmuxSession& pane = run.pane();
        pane.recordOutput(bytes);
        board.board().write("go", "");

        ScreenLayout atThePrompt = ScreenLayout::afterScan(80, 25, 0);
        atThePrompt.reportAndPrompt(refusal);
        ASSERT_TRUE(pane.waitForText(promptText));
        EXPECT_EQ(pane.screen(), atThePrompt.screen());
        // The renderer moves the cursor over blanks: the words come apart.
        const std::string got = fileBytes(bytes);
        const std::size_t progressEnd = got.find("Callers.log");
        const std::size_t reportAt = got.find("Input", progressEnd);
        ASSERT_NE(reportAt, std::string::npos) << ::testing::PrintToString(got);
        const std::size_t afterProgress = progressEnd + std::string_view("Callers.log").size();
        EXPECT_EQ(got.substr(afterProgress, reportAt - afterProgress).find('.'), std::string::npos)
            << ::testing::PrintToString(got);

        pressKeyAtPrompt(pane);
        EXPECT_EQ(run.waitForExit(), 62);
        board.fed();
        expectTerminalAsFound(run);
        EXPECT_EQ(board.board().read("TOPTEN.ANS"), oldBulletin);
        EXPECT_EQ(board.board().read("TOPTEN.TXT"), oldBulletin);
    }
}

}  // namespace
}  // namespace bramwick::testing
