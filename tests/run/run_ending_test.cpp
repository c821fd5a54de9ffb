// The failure report's exact bytes. The line on standard error names paths
// with their control bytes escaped, as the listing escapes them (C1 too where
// standard error reaches a terminal), and their backslashes single: in memory
// the completed path is the DOS path itself, as a Windows path keeps its
// backslashes. Standard output keeps the report alone. What the line adds of
// bramwick.cfg's folder lines, where a failure to open a path joined from one
// of them may come from it.

#include "run/run_ending.hpp"

#include <gtest/gtest.h>

#include <cerrno>
#include <optional>
#include <ostream>
#include <string>

#include "run/board.hpp"

namespace bramwick::testing {
namespace {

// The report is one line between two CR LF pairs: the error's words, then two four-digit
// hexadecimal halves. The first half comes from the step and the second from the operation. A
// plain bulletin (000A) that cannot be opened for writing (0011) gives 000A:0011, which also pins
// the capital digits.
TEST(RunReport, NamesMessageStepAndOperation) {
    struct Case {
        ErrorNumber number;
        Operation operation;
        RunStep step;
        const char* report;
    };
    const Case cases[] = {
        {ErrorNumber::FileNotFound, Operation::OpenForReading, RunStep::LoadSettings,
         "\r\nFile not found in module BRAMWICK at address 0003:0001\r\n"},
        {ErrorNumber::InputPastEndOfFile, Operation::ReadField, RunStep::LoadSettings,
         "\r\nInput past end of file in module BRAMWICK at address 0003:0004\r\n"},
        {ErrorNumber::PathFileAccessError, Operation::OpenForWriting, RunStep::WritePlainBulletin,
         "\r\nPath/File access error in module BRAMWICK at address 000A:0011\r\n"},
        {ErrorNumber::DiskMediaError, Operation::ReadBlock, RunStep::ScanCallerLog,
         "\r\nDisk-media error in module BRAMWICK at address 0006:0002\r\n"},
        {ErrorNumber::IllegalFunctionCall, Operation::JoinStrings, RunStep::WriteAnsiBulletin,
         "\r\nIllegal function call in module BRAMWICK at address 0008:0022\r\n"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(RunReport(RunError(c.number, c.operation), c.step).bytes(), c.report);
    }
}

// One failing run over a log folder whose name holds control bytes. Whether a log is given decides
// the failure, and the test takes the expected status and report from that alone.
struct Named {
    // Ends up in the test's own name, so it must be unique here and hold letters and digits only.
    const char* name;
    std::string logFolder;
    // A log given here must make the field read run past the end, since the test then expects
    // status 62.
    std::optional<std::string> log;  // none: no caller log there; else one in LF lines
    // Everything expected on standard error, compared whole, its closing line feed included.
    std::string errors;
    bool errorsOnTerminal = false;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of Named.
// Without it a failing case would be shown as a dump of the object's bytes.
void PrintTo(const Named& c, std::ostream* out) {
    *out << c.name;
}

class FailureLineTest : public ::testing::TestWithParam<Named> {};

TEST_P(FailureLineTest, EscapesTheControlBytesOfItsPath) {
    const Named& c = GetParam();
    Board board;
    board.terminal.facts.errorReachesTerminal = c.errorsOnTerminal;
    board.files.addFile(settingsPath,
                        c.logFolder + "\r\nBULL\\\r\nTOP.ANS\r\nTOP.TXT\r\n\r\nT\r\n\r\n");
    if (c.log) {
        board.files.addFile(c.logFolder + "callers.log", *c.log);
    }
    const int status = board.run();

    EXPECT_EQ(board.terminal.errors, c.errors);
    // 62 goes with "Input past end of file", 53 with "File not found".
    EXPECT_EQ(status, c.log ? 62 : 53);
    // Only the end is compared, because the run has already written its progress text. Both
    // reports carry step 0006; 0004 is the field read and 0001 the open.
    EXPECT_TRUE(board.terminal.written.ends_with(
        c.log ? "\r\nInput past end of file in module BRAMWICK at address 0006:0004\r\n"
              : "\r\nFile not found in module BRAMWICK at address 0006:0001\r\n"))
        << board.terminal.written;
}

// Escaping goes byte by byte. In C2 9B only 9B lies in the C1 range, so C2 stays and 9B becomes
// \x9B. The two backslashes in a row before x1B are the path's own single one and the one that
// starts the escape. The two C1 cases share one path and differ only in where standard error goes.
INSTANTIATE_TEST_SUITE_P(
    Paths, FailureLineTest,
    ::testing::Values(
        Named{"TerminalControls", "C:\\BBS\\\x1B]0;owned\x07\x1B[2J\\", std::nullopt,
              "bramwick: C:\\BBS\\\\x1B]0;owned\\x07\\x1B[2J\\callers.log: File not found\n"},
        Named{"TabAndDel", "C:\\B\tB\x7FS\\", std::nullopt,
              "bramwick: C:\\B\\tB\\x7FS\\callers.log: File not found\n"},
        Named{"LogWithLineFeedsAlone", "C:\\\x1B[2J\\",
              "Downloaded    D:\\UP\\GAME.ZIP at 08:13:02\n",
              "bramwick: C:\\\\x1B[2J\\callers.log: Input past end of file (its lines end in LF "
              "alone; DOS line ends, CR LF, are needed: unix2dos converts it)\n"},
        // 0x9B is CSI, in UTF-8 C2 9B: CSI J would erase the operator's screen.
        Named{"C1ControlsOnATerminal", "C:\\\x80\xC2\x9BJ\\", std::nullopt,
              "bramwick: C:\\\\x80\xC2\\x9BJ\\callers.log: File not found\n", true},
        Named{"C1ControlsIntoAFile", "C:\\\x80\xC2\x9BJ\\", std::nullopt,
              "bramwick: C:\\\x80\xC2\x9BJ\\callers.log: File not found\n"}),
    [](const auto& info) { return std::string(info.param.name); });

struct FolderCase {
    const char* name;
    std::string logFolder;       // line 1
    std::string bulletinFolder;  // line 2
    RunStep step;
    std::string opened;  // the path that the step opened; empty: none
    // The operation matters as much as the number: hints follow a failed open, not a failed read
    // or write of a path already opened.
    RunError error;
    std::string line;
};

const RunError logMissing(ErrorNumber::FileNotFound, Operation::OpenForReading);
const RunError bulletinFolderMissing(ErrorNumber::PathNotFound, Operation::OpenForWriting);
// Kept apart from the folder names because a hexadecimal escape takes every hex digit after it:
// written in one literal, the B of BULL would be read into the last byte.
const std::string bom = "\xEF\xBB\xBF";
// The leading "; " lets a hint follow the system's reason or another hint directly.
const std::string line1 = "; line 1 of bramwick.cfg names a folder and needs its closing \\ or /";
const std::string line2 = "; line 2 of bramwick.cfg names a folder and needs its closing \\ or /";
const std::string marked =
    "; bramwick.cfg begins with a UTF-8 byte-order mark, read as part of line 1: save it without "
    "one";
// UTF-16's marks, little- and big-endian; the reader has dropped the NULs.
const std::string utf16Little = "\xFF\xFE";
// Both bytes are needed for the hint: a lone FF before LOGS gets none.
const std::string utf16Big = "\xFE\xFF";
const std::string markedUtf16 =
    "; bramwick.cfg begins with a UTF-16 byte-order mark, read as part of line 1: save it as ANSI "
    "text, not UTF-16";

// The hints stand in the reason's parentheses, after the system's words; the
// cases below without those have "; " of their own to lose.
std::string inParentheses(const std::string& hints) {
    // Drops the first two characters unchecked, so the hints must begin with "; ". Where several
    // are joined, only the first loses its own: marked + line1 keeps the one between them.
    return " (" + hints.substr(2) + ")\n";
}

// Calls failureLine directly, without a run. A folder earns the separator hint when it is not
// empty and ends in none of backslash, slash or colon: LOGS joins to LOGScallers.log, while C:
// gives C:callers.log, a valid path on that drive. A mark with nothing after it counts as an empty
// folder, so it gets the mark's hint alone.
TEST(FailureLine, TellsOfTheFolderLinesWhereAnOpenFailed) {
    const FolderCase cases[] = {
        {"line 1 without its separator", "LOGS", "BULL\\", RunStep::ScanCallerLog,
         "LOGScallers.log", logMissing,
         "bramwick: LOGScallers.log: File not found" + inParentheses(line1)},
        {"line 1 with its backslash", "LOGS\\", "BULL", RunStep::ScanCallerLog, "LOGS\\callers.log",
         logMissing, "bramwick: LOGS\\callers.log: File not found\n"},
        {"line 1 with its slash", "LOGS/", "BULL", RunStep::ScanCallerLog, "LOGS/callers.log",
         logMissing, "bramwick: LOGS/callers.log: File not found\n"},
        {"line 1 empty", "", "BULL", RunStep::ScanCallerLog, "callers.log", logMissing,
         "bramwick: callers.log: File not found\n"},
        {"line 1 a drive alone", "C:", "BULL", RunStep::ScanCallerLog, "C:callers.log", logMissing,
         "bramwick: C:callers.log: File not found\n"},
        {"line 1 after a byte-order mark", bom + "LOGS\\", "", RunStep::ScanCallerLog,
         bom + "LOGS\\callers.log", logMissing,
         "bramwick: " + bom + "LOGS\\callers.log: File not found" + inParentheses(marked)},
        {"a byte-order mark alone on line 1", bom, "", RunStep::ScanCallerLog, bom + "callers.log",
         logMissing, "bramwick: " + bom + "callers.log: File not found" + inParentheses(marked)},
        {"a byte-order mark and no separator", bom + "LOGS", "", RunStep::ScanCallerLog,
         bom + "LOGScallers.log", logMissing,
         "bramwick: " + bom + "LOGScallers.log: File not found" + inParentheses(marked + line1)},
        {"line 1 after a little-endian UTF-16 mark", utf16Little + "LOGS\\", "",
         RunStep::ScanCallerLog, utf16Little + "LOGS\\callers.log", logMissing,
         "bramwick: " + utf16Little + "LOGS\\callers.log: File not found" +
             inParentheses(markedUtf16)},
        {"a big-endian UTF-16 mark and no separator", utf16Big + "LOGS", "", RunStep::ScanCallerLog,
         utf16Big + "LOGScallers.log", logMissing,
         "bramwick: " + utf16Big + "LOGScallers.log: File not found" +
             inParentheses(markedUtf16 + line1)},
        {"half a UTF-16 mark", "\xFFLOGS\\", "", RunStep::ScanCallerLog, "\xFFLOGS\\callers.log",
         logMissing, "bramwick: \xFFLOGS\\callers.log: File not found\n"},
        {"after the system's reason", "LOGS", "", RunStep::ScanCallerLog, "LOGScallers.log",
         RunError(ErrorNumber::FileNotFound, Operation::OpenForReading, long{ENOENT}),
         "bramwick: LOGScallers.log: File not found (No such file or directory" + line1 + ")\n"},
        {"a read of the log", "LOGS", "", RunStep::ScanCallerLog, "LOGScallers.log",
         RunError(ErrorNumber::DeviceIoError, Operation::ReadBlock),
         "bramwick: LOGScallers.log: Device I/O error\n"},
        {"a log joined past the string limit", "LOGS", "", RunStep::ScanCallerLog, "",
         RunError(ErrorNumber::IllegalFunctionCall, Operation::JoinStrings,
                  FailureCause::PastStringLimit),
         "bramwick: reading the caller log: Illegal function call (a path of more than 32,767 "
         "bytes)\n"},
        {"line 2 without its separator", "LOGS\\", "BULL", RunStep::WriteAnsiBulletin,
         "BULLTOP.ANS", bulletinFolderMissing,
         "bramwick: BULLTOP.ANS: Path not found" + inParentheses(line2)},
        {"line 2 without its separator, the plain bulletin", "LOGS\\", "BULL",
         RunStep::WritePlainBulletin, "BULLTOP.TXT", bulletinFolderMissing,
         "bramwick: BULLTOP.TXT: Path not found" + inParentheses(line2)},
        {"line 2 with its separator", "LOGS", "BULL\\", RunStep::WriteAnsiBulletin, "BULL\\TOP.ANS",
         bulletinFolderMissing, "bramwick: BULL\\TOP.ANS: Path not found\n"},
        {"line 2 without its separator, a write", "LOGS\\", "BULL", RunStep::WriteAnsiBulletin,
         "BULLTOP.ANS", RunError(ErrorNumber::DiskFull, Operation::WriteBlock),
         "bramwick: BULLTOP.ANS: Disk full\n"},
        {"line 2 after a byte-order mark", "LOGS\\", bom + "BULL\\", RunStep::WriteAnsiBulletin,
         bom + "BULL\\TOP.ANS", bulletinFolderMissing,
         "bramwick: " + bom + "BULL\\TOP.ANS: Path not found\n"},
        {"line 2 after a UTF-16 mark", "LOGS\\", utf16Little + "BULL\\", RunStep::WriteAnsiBulletin,
         utf16Little + "BULL\\TOP.ANS", bulletinFolderMissing,
         "bramwick: " + utf16Little + "BULL\\TOP.ANS: Path not found\n"},
    };
    for (const FolderCase& c : cases) {
        SCOPED_TRACE(c.name);
        MemoryFileSystem memory;
        RunPosition position(RunStep::LoadSettings);
        PathRecordingFileSystem files(memory, position);
        // Filled by hand with the two folders, since no bramwick.cfg exists in this memory to load
        // them from.
        RunResults results;
        results.logFolder = c.logFolder;
        results.bulletinFolder = c.bulletinFolder;
        // Entered before the open, so that the open belongs to the case's step and not to
        // LoadSettings.
        position.enter(c.step);
        // A join past the string limit leaves no path to open. The expected line then names the
        // step in words, "reading the caller log".
        if (!c.opened.empty()) {
            // Opened for writing, which the memory always allows: only the
            // path matters here.
            files.openForWriting(c.opened);
        }
        // The files object is not passed, so what is known of the open arrives through position
        // and memory. The last argument is the line end that each expected line closes with.
        EXPECT_EQ(failureLine(c.error, position, memory, results, Destination::FileOrPipe, "\n"),
                  c.line);
    }
}

}  // namespace
}  // namespace bramwick::testing
