// Every file call of a whole run failing in turn with every kind of platform
// fault, and memory running out at every allocation of a run: the report and
// exit status it ends with, and what it leaves behind.

#include <gtest/gtest.h>

#include <array>
#include <cctype>
#include <cstddef>
#include <cstdio>
#include <memory>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "analysis/scan_caller_log.hpp"
#include "run/board.hpp"
#include "run/failing_allocations.hpp"
#include "support/counted_marks.hpp"
#include "support/memory_file_system.hpp"
#include "support/occurrences.hpp"
#include "support/tally_of.hpp"

namespace bramwick::testing {
namespace {

constexpr std::array faults{
    PlatformFault::Missing,          PlatformFault::AccessRefused, PlatformFault::LockConflict,
    PlatformFault::NoSpace,          PlatformFault::IoFault,       PlatformFault::NotReady,
    PlatformFault::TooManyOpenFiles,
};
constexpr std::array faultNames{"missing",   "access refused", "lock conflict",      "no space",
                                "I/O fault", "not ready",      "too many open files"};

struct Row {
    FileCall call;
    Operation operation;
    std::array<ErrorNumber, faults.size()> numbers;  // in the order of `faults`
};

// The number each fault ends the run with, by the call it strikes.
constexpr ErrorNumber notFound = ErrorNumber::FileNotFound;
constexpr ErrorNumber access = ErrorNumber::PathFileAccessError;
constexpr ErrorNumber denied = ErrorNumber::PermissionDenied;
constexpr ErrorNumber ioError = ErrorNumber::DeviceIoError;
constexpr ErrorNumber deviceFault = ErrorNumber::DeviceFault;
constexpr ErrorNumber notReady = ErrorNumber::DiskNotReady;
constexpr ErrorNumber tooMany = ErrorNumber::TooManyFiles;
constexpr ErrorNumber noPath = ErrorNumber::PathNotFound;
constexpr ErrorNumber full = ErrorNumber::DiskFull;
// clang-format off
constexpr std::array<Row, 7> table{{
    //                                           missing   refused lock    no space  I/O          not ready too many
    {FileCall::OpenForReading, Operation::OpenForReading, {notFound, access, denied, notFound, ioError,     notReady, tooMany}},
    {FileCall::Read,           Operation::ReadBlock,      {access,   access, denied, access,   ioError,     notReady, access}},
    {FileCall::CloseInput,     Operation::CloseInput,     {access,   access, denied, access,   ioError,     notReady, access}},
    {FileCall::OpenForWriting, Operation::OpenForWriting, {noPath,   access, denied, tooMany,  ioError,     notReady, tooMany}},
    {FileCall::Write,          Operation::WriteBlock,     {access,   access, denied, full,     deviceFault, notReady, access}},
    {FileCall::CloseOutput,    Operation::CloseOutput,    {access,   access, denied, full,     deviceFault, notReady, access}},
    {FileCall::Replace,        Operation::ReplaceFile,    {noPath,   access, denied, tooMany,  deviceFault, notReady, tooMany}},
}};
// clang-format on

const Row& rowOf(FileCall call) {
    for (const Row& row : table) {
        if (row.call == call) {
            return row;
        }
    }
    throw std::logic_error("a call without a row");
}

// The step of the report's address: the one that uses the file.
unsigned stepOf(const std::string& path) {
    if (path == settingsPath) {
        return 0x0003;
    }
    if (path == logPath) {
        return 0x0006;
    }
    return path == ansiPath ? 0x0008 : 0x000A;
}

std::string report(ErrorNumber number, unsigned step, Operation operation) {
    char address[16];
    std::snprintf(address, sizeof address, "%04X:%04X", step, static_cast<unsigned>(operation));
    return "\r\n" + std::string(errorMessage(number)) + " in module BRAMWICK at address " +
           address + "\r\n";
}

TEST(FaultInjection, EveryCallOfARunFailsWithEveryFaultAndLeavesEveryFileWhole) {
    Board clean;
    ASSERT_EQ(clean.run(), 0);
    const std::vector<FileCallRecord> calls = clean.files.calls();
    const std::string newAnsi = clean.file(ansiPath);
    const std::vector<std::string> paths = clean.files.paths();
    // Each of the four files is opened, read or written, and closed.
    for (const char* path : {settingsPath, logPath, ansiPath, plainPath}) {
        bool opened = false;
        bool closed = false;
        for (const FileCallRecord& record : calls) {
            opened |= record.path == path && (record.call == FileCall::OpenForReading ||
                                              record.call == FileCall::OpenForWriting);
            closed |= record.path == path &&
                      (record.call == FileCall::CloseInput || record.call == FileCall::Replace);
        }
        EXPECT_TRUE(opened && closed) << path;
    }

    for (std::size_t nth = 1; nth <= calls.size(); ++nth) {
        const FileCallRecord& call = calls[nth - 1];
        const Row& row = rowOf(call.call);
        for (std::size_t f = 0; f < faults.size(); ++f) {
            SCOPED_TRACE(std::string(faultNames[f]) + " at call " + std::to_string(nth) + " on " +
                         call.path);
            Board board;
            board.files.failCall(static_cast<int>(nth), faults[f]);

            const int status = board.run();

            const ErrorNumber number = row.numbers[f];
            EXPECT_EQ(status, static_cast<int>(number));
            const std::string& out = board.terminal.written;
            const std::string expected = report(number, stepOf(call.path), row.operation);
            EXPECT_TRUE(out.ends_with(expected)) << out;
            EXPECT_EQ(occurrences(out, " in module BRAMWICK "), 1u) << out;

            const bool plainStep = call.path == plainPath;
            EXPECT_EQ(board.file(ansiPath), plainStep ? newAnsi : oldAnsi);
            EXPECT_EQ(board.file(plainPath), oldPlain);
            EXPECT_EQ(board.file(settingsPath), boardSettings);
            EXPECT_EQ(board.file(logPath), twoDownloads);
            EXPECT_EQ(board.files.paths(), paths) << "a file left beside the bulletins";
            EXPECT_EQ(board.files.openFiles(), 0);
            EXPECT_EQ(board.files.pendingOutputs(), 0);
        }
    }
}

// The words that output shows, one space between them: control bytes and
// escape sequences (the renderer's cursor moves) part them.
std::string wordsShown(const std::string& output) {
    std::string words;
    for (std::size_t at = 0; at < output.size(); ++at) {
        if (output[at] == '\x1b') {
            while (at + 1 < output.size() &&
                   std::isalpha(static_cast<unsigned char>(output[at + 1])) == 0) {
                ++at;
            }
            ++at;
        } else if (static_cast<unsigned char>(output[at]) > ' ') {
            words += output[at];
            continue;
        }
        if (!words.empty() && words.back() != ' ') {
            words += ' ';
        }
    }
    return words;
}

// From any allocation on, every one fails: each run ends with the report of
// the step under way (the operation that asked, or 0030 where the memory was
// for the step's own work), its files released and the bulletins whole, and
// the ending itself needs no memory, on a terminal that shows the screen too.
TEST(FaultInjection, MemoryRunningOutAtEveryAllocationEndsWithTheReport) {
    if (!FailingAllocations::injected()) {
        GTEST_SKIP() << "the sanitizer's operator new is the program's";
    }
    for (const bool interactive : {false, true}) {
        SCOPED_TRACE(interactive ? "on a terminal" : "redirected");
        const auto boardFor = [interactive] {
            auto board = std::make_unique<Board>();
            if (interactive) {
                // Without the key prompt, whose calls the fake records by name.
                board->terminal = FakeTerminal::interactive();
                board->terminal.facts.inputIsTerminal = false;
            }
            // What the fakes keep must not need memory of its own meanwhile.
            board->terminal.written.reserve(1 << 16);
            board->terminal.calls.reserve(64);
            board->terminal.emergencyRestore.reserve(64);
            board->breakKey.calls.reserve(8);
            return board;
        };
        const std::vector<std::string> paths = boardFor()->files.paths();
        std::set<unsigned> stepsSeen;
        const auto check = [&](const Board& board, int status, std::size_t failed) {
            if (failed == 0) {
                EXPECT_EQ(status, 0);
                return;
            }
            ASSERT_EQ(status, static_cast<int>(ErrorNumber::OutOfMemory));
            const std::string out = wordsShown(board.terminal.written);
            const std::string report = "Out of memory in module BRAMWICK at address ";
            const std::size_t at = out.find(report);
            ASSERT_NE(at, std::string::npos) << out;
            EXPECT_EQ(occurrences(out, " in module BRAMWICK "), 1u) << out;
            const std::string& written = board.terminal.written;
            const unsigned step = std::stoul(out.substr(at + report.size(), 4), nullptr, 16);
            EXPECT_GE(step, 0x0002u) << out;
            EXPECT_LE(step, 0x000Au) << out;
            stepsSeen.insert(step);

            if (step < 0x000A) {
                EXPECT_EQ(board.file(ansiPath), oldAnsi);
            }
            EXPECT_EQ(board.file(plainPath), oldPlain);
            EXPECT_EQ(board.files.paths(), paths) << "a file left beside the bulletins";
            EXPECT_EQ(board.files.openFiles(), 0);
            EXPECT_EQ(board.files.pendingOutputs(), 0);
            if (interactive) {
                EXPECT_EQ(board.terminal.calls.back(), "leaveRunMode");
                const std::size_t hidden = written.rfind("\x1b[?25l");
                if (hidden != std::string::npos) {
                    EXPECT_NE(written.find("\x1b[?25h", hidden), std::string::npos)
                        << "the cursor shown again";
                }
            }
        };
        runWithAllocationsFailing(
            boardFor, [](Board& board) { return board.run(); }, check, 10);
        // Every step that allocates has met the failure.
        for (const unsigned step : {0x0002u, 0x0003u, 0x0006u, 0x0008u, 0x000Au}) {
            EXPECT_TRUE(stepsSeen.contains(step)) << std::hex << step;
        }
    }
}

// Memory for large blocks alone running out, from the first such block on or
// later, while the log is scanned in pieces by worker threads, as under an
// address-space limit where the heap still has room for small blocks: the
// scan ends, with the failure or with the tally of the whole log, and no
// thread goes on counting into a tally that can no longer grow.
TEST(FaultInjection, LargeBlocksRunningOutEndTheScanInPieces) {
    if (!FailingAllocations::injected()) {
        GTEST_SKIP() << "the sanitizer's operator new is the program's";
    }
    std::string log;
    char line[64];
    for (int entry = 0; entry < 120'000; ++entry) {
        std::snprintf(line, sizeof line, "Downloaded    D:\\UP\\N%05d.ZIP at 08:13:02\r\n",
                      entry * 7919 % 60'000);
        log += line;
    }
    MemoryFileSystem files;
    files.addFile("callers.log", log);
    files.setReadsAtOffsets(true);
    DownloadTally whole;
    CountedMarks wholeMarks;
    scanCallerLog(files, "", whole, wholeMarks, {.pieceSize = 1 << 20, .workers = 0});
    const auto expected = entriesOf(whole);
    for (const std::size_t least : {16 << 10, 64 << 10, 256 << 10, 1 << 20}) {
        for (const std::size_t succeeding : {0, 1, 3, 10}) {
            SCOPED_TRACE("blocks of " + std::to_string(least) + " bytes and more failing after " +
                         std::to_string(succeeding));
            DownloadTally tally;
            CountedMarks marks;
            bool failed = false;
            {
                const FailingAllocations failing(succeeding, least);
                try {
                    scanCallerLog(files, "", tally, marks, {.pieceSize = 1 << 18, .workers = 3});
                } catch (const std::bad_alloc&) {
                    failed = true;
                }
            }
            if (!failed) {
                EXPECT_EQ(entriesOf(tally), expected);
                EXPECT_EQ(marks.marks(), wholeMarks.marks());
            }
        }
    }
}

}  // namespace
}  // namespace bramwick::testing
