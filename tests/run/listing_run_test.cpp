// Listing runs over the in-memory platform: the ranking on standard output
// and nothing else, the files untouched, and every failure ending as a run's
// does at the same place, with nothing on standard output: the report and
// the line on standard error.

#include <gtest/gtest.h>

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "run/board.hpp"
#include "run/failing_allocations.hpp"

namespace bramwick::testing {
namespace {

constexpr const char* log =
    "Downloaded    D:\\UP\\TOOL.ARJ at 09:01:44\r\n"
    "Downloaded    D:\\UP\\GAME.ZIP at 08:13:02\r\n"
    "Downloaded    D:\\UP\\GAME.ZIP at 08:15:12\r\n"
    "Downloaded    D:\\UP\\X at 08:15:12\r\n";
constexpr const char* listing = "1\t2\tGAME.ZIP\n2\t1\tTOOL.ARJ\n3\t1\tX\n";

// Both ends on the terminal: where a run draws its screen and waits for a key.
struct ListingBoard : Board {
    ListingBoard() : Board(log) { terminal = FakeTerminal::interactive(); }
};

TEST(ListingRun, PrintsTheRankingAloneAndLeavesTheTerminalAndTheFiles) {
    ListingBoard board;
    const std::vector<std::string> before = board.contents();

    EXPECT_EQ(board.list(), 0);

    EXPECT_EQ(board.terminal.written, listing);
    EXPECT_TRUE(board.terminal.calls.empty()) << board.terminal.calls.front();
    EXPECT_TRUE(board.breakKey.calls.empty());
    EXPECT_EQ(board.terminal.errors, "");
    EXPECT_EQ(board.contents(), before);
    for (const FileCallRecord& record : board.files.calls()) {
        EXPECT_TRUE(record.call == FileCall::OpenForReading || record.call == FileCall::Read ||
                    record.call == FileCall::CloseInput)
            << record.path;
    }
    EXPECT_EQ(board.files.openFiles(), 0);
}

// Each call that a listing run makes is a run's too, in the same order: a
// fault there gives the run's report, line and status, with no key prompt,
// the report on standard error before the line.
TEST(ListingRun, EveryFailureEndsWithTheRunsReportOnStandardError) {
    ListingBoard clean;
    ASSERT_EQ(clean.list(), 0);
    const std::vector<FileCallRecord> calls = clean.files.calls();
    ASSERT_GE(calls.size(), 6u);  // bramwick.cfg and the log, each opened, read and closed

    for (std::size_t nth = 1; nth <= calls.size(); ++nth) {
        for (int kind = 0; kind <= static_cast<int>(PlatformFault::TooManyOpenFiles); ++kind) {
            const auto fault = static_cast<PlatformFault>(kind);
            SCOPED_TRACE("fault " + std::to_string(kind) + " at call " + std::to_string(nth) +
                         " on " + calls[nth - 1].path);
            ListingBoard listed;
            listed.files.failCall(static_cast<int>(nth), fault);
            ListingBoard ran;
            ran.terminal = FakeTerminal::redirected();
            ran.files.failCall(static_cast<int>(nth), fault);
            const std::vector<std::string> before = listed.contents();

            const int status = listed.list();

            ASSERT_NE(status, 0);
            EXPECT_EQ(status, ran.run());
            EXPECT_EQ(listed.terminal.written, "");
            const std::string& errors = listed.terminal.errors;
            ASSERT_TRUE(errors.ends_with(ran.terminal.errors)) << errors;
            ASSERT_TRUE(ran.terminal.errors.starts_with("bramwick: ")) << ran.terminal.errors;
            const std::string report = errors.substr(0, errors.size() - ran.terminal.errors.size());
            ASSERT_EQ(report.rfind("\r\n", 0), 0u) << report;
            EXPECT_TRUE(ran.terminal.written.ends_with(report)) << report;
            EXPECT_EQ(report.find("\r\n", 2), report.size() - 2) << report;
            EXPECT_EQ(listed.terminal.calls,
                      (std::vector<std::string>{"writeError", "writeError"}));
            EXPECT_EQ(listed.contents(), before);
            EXPECT_EQ(listed.files.openFiles(), 0);
        }
    }
}

// Memory running out at any allocation: the whole listing, or the report of
// the step under way on standard error (its line too where memory allows),
// never a part of the listing before it.
TEST(ListingRun, MemoryRunningOutGivesTheReportAlone) {
    if (!FailingAllocations::injected()) {
        GTEST_SKIP() << "the sanitizer's operator new is the program's";
    }
    const auto boardFor = [] {
        auto board = std::make_unique<ListingBoard>();
        board->terminal.written.reserve(1 << 16);
        board->terminal.errors.reserve(1 << 16);
        board->terminal.calls.reserve(8);
        return board;
    };
    const auto check = [](const ListingBoard& board, int status, std::size_t failed) {
        if (failed == 0) {
            EXPECT_EQ(status, 0);
            EXPECT_EQ(board.terminal.written, listing);
            EXPECT_EQ(board.terminal.errors, "");
            return;
        }
        EXPECT_EQ(status, static_cast<int>(ErrorNumber::OutOfMemory));
        EXPECT_EQ(board.terminal.written, "");
        const std::string& out = board.terminal.errors;
        const std::string start = "\r\nOut of memory in module BRAMWICK at address 000";
        ASSERT_EQ(out.rfind(start, 0), 0u) << out;
        const char step = out[start.size()];
        EXPECT_TRUE(step == '3' || step == '6' || step == '7') << out;
        const std::size_t reportSize = start.size() + std::string("3:0030\r\n").size();
        ASSERT_GE(out.size(), reportSize) << out;
        const std::string line = out.substr(reportSize);
        EXPECT_TRUE(line.empty() ||
                    (line.starts_with("bramwick: ") && line.ends_with(": Out of memory\n")))
            << out;
        for (const std::string& call : board.terminal.calls) {
            EXPECT_EQ(call, "writeError");
        }
    };
    runWithAllocationsFailing(
        boardFor, [](ListingBoard& board) { return board.list(); }, check, 5);
}

}  // namespace
}  // namespace bramwick::testing
