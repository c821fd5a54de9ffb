#include "run/run_ending.hpp"

#include <algorithm>
#include <array>
#include <cstdio>
#include <optional>

#include "run/closing_lines.hpp"
#include "run/escaped_bytes.hpp"
#include "run/settings.hpp"

namespace bramwick {

namespace {

constexpr const char* programName = "BRAMWICK";
constexpr const char* keyPromptText = "Hit any key to return to system";
constexpr std::string_view linePrefix = "bramwick: ";

// What the step was doing, for a failure without a file of its own.
std::string_view stepDoing(RunStep step) {
    switch (step) {
        case RunStep::LoadSettings:
            return "reading bramwick.cfg";
        case RunStep::ScanCallerLog:
            return "reading the caller log";
        case RunStep::RankByCount:
            return "ranking the downloads";
        case RunStep::WriteAnsiBulletin:
            return "writing the ANSI bulletin";
        case RunStep::WritePlainBulletin:
            return "writing the plain bulletin";
        case RunStep::BuildTitlePad:
            return "centring the title";
        case RunStep::ListRanking:
        case RunStep::PrintReply:
            return "standard output";
        default:
            return "drawing the screen";
    }
}

// The line of bramwick.cfg whose folder begins the path that `step` opens,
// and its value.
struct FolderLine {
    int number;
    std::string_view value;
};

std::optional<FolderLine> folderLineOf(RunStep step, const RunResults& results) {
    switch (step) {
        case RunStep::ScanCallerLog:
            return FolderLine{1, results.logFolder};
        case RunStep::WriteAnsiBulletin:
        case RunStep::WritePlainBulletin:
            return FolderLine{2, results.bulletinFolder};
        default:
            return std::nullopt;
    }
}

// The byte-order marks that Notepad writes before line 1 ("UTF-8 with BOM",
// and "Unicode", UTF-16 in either byte order), unseen in the path shown. The
// field reader drops the NUL bytes of UTF-16, so its mark is all that stands
// between the file and DOS text.
struct ByteOrderMark {
    std::string_view bytes;
    std::string_view encoding;
    std::string_view remedy;
};

constexpr std::array<ByteOrderMark, 3> byteOrderMarks{{
    {"\xEF\xBB\xBF", "UTF-8", "save it without one"},
    {"\xFF\xFE", "UTF-16", "save it as ANSI text, not UTF-16"},
    {"\xFE\xFF", "UTF-16", "save it as ANSI text, not UTF-16"},
}};

// The folder line that begins a path the step could not open, if any.
std::optional<FolderLine> unopenedFolderLine(const RunError& error, const RunPosition& position,
                                             const RunResults& results) {
    const RunStep step = position.step();
    const std::optional<FolderLine> line = folderLineOf(step, results);
    const bool opening = error.operation() == Operation::OpenForReading ||
                         error.operation() == Operation::OpenForWriting;
    if (!line || !opening || position.pathOpenedIn(step).empty()) {
        return std::nullopt;
    }
    return line;
}

// The byte-order mark before line 1, if it has one.
const ByteOrderMark* byteOrderMarkOf(const FolderLine& line) {
    for (const ByteOrderMark& mark : byteOrderMarks) {
        if (line.number == 1 && line.value.starts_with(mark.bytes)) {
            return &mark;
        }
    }
    return nullptr;
}

// The folder as it was meant, without a byte-order mark before line 1.
std::string_view markless(const FolderLine& line) {
    const ByteOrderMark* mark = byteOrderMarkOf(line);
    return line.value.substr(mark != nullptr ? mark->bytes.size() : 0);
}

// What the folder line may have done to a path that could not be opened: a
// byte-order mark before line 1, or a folder without its closing separator,
// run together with the file's name.
std::string folderHints(const RunError& error, const RunPosition& position,
                        const RunResults& results) {
    const std::optional<FolderLine> line = unopenedFolderLine(error, position, results);
    if (!line) {
        return {};
    }
    std::string hints;
    if (const ByteOrderMark* mark = byteOrderMarkOf(*line)) {
        hints = "bramwick.cfg begins with a " + std::string(mark->encoding) +
                " byte-order mark, read as part of line 1: " + std::string(mark->remedy);
    }
    if (lacksClosingSeparator(markless(*line))) {
        hints += hints.empty() ? "" : "; ";
        hints += "line " + std::to_string(line->number) +
                 " of bramwick.cfg names a folder and needs its closing \\ or /";
    }
    return hints;
}

// The folder line (1 or 2) whose missing separator failureLine() tells of,
// if it tells of one; else 0.
int folderLineTold(const RunError& error, const RunPosition& position, const RunResults& results) {
    const std::optional<FolderLine> line = unopenedFolderLine(error, position, results);
    if (!line || !lacksClosingSeparator(markless(*line))) {
        return 0;
    }
    return line->number;
}

Destination errorDestination(const Terminal& terminal) {
    return terminal.facts.errorReachesTerminal ? Destination::Terminal : Destination::FileOrPipe;
}

// The wait for a key, shown only when standard input and output are both the terminal.
void keyPrompt(Console& console, const Terminal& terminal) {
    if (!terminal.facts.inputIsTerminal || !terminal.facts.outputIsTerminal) {
        return;
    }
    console.writeStandardOutput("\r\n");
    console.writeStandardOutput(keyPromptText);
    console.present();
    terminal.keyboard.pauseBriefly();
    terminal.keyboard.discardTypedAhead();
    terminal.keyboard.waitForKey();
    console.writeStandardOutput("\r\n");
    console.present();
}

}  // namespace

RunReport::RunReport(const RunError& error, RunStep step) {
    append("\r\n");
    append(errorMessage(error.number()));
    append(" in ");
    append("module ");
    append(programName);
    append(" at address ");
    std::array<char, 10> location{};
    std::snprintf(location.data(), location.size(), "%04X:%04X",
                  static_cast<unsigned>(step) & 0xFFFFu,
                  static_cast<unsigned>(error.operation()) & 0xFFFFu);
    append(location.data());
    append("\r\n");
}

// The longest message and the fixed words fit with room to spare.
void RunReport::append(std::string_view text) {
    const std::size_t count = std::min(text.size(), bytes_.size() - length_);
    std::copy_n(text.data(), count, bytes_.data() + length_);
    length_ += count;
}

std::string failureLine(const RunError& error, const RunPosition& position, const FileSystem& files,
                        const RunResults& results, Destination destination,
                        std::string_view lineEnd) {
    const RunStep step = position.step();
    std::string line(linePrefix);
    const std::string_view path = position.pathOpenedIn(step);
    // A path past the string limit was never made, and would fill the screen.
    if (!path.empty() && error.cause() != FailureCause::PastStringLimit) {
        line += shownPath(files, path, destination);
    } else {
        line += stepDoing(step);
    }
    line += ": ";
    line += errorMessage(error.number());
    std::string reason;
    switch (error.cause()) {
        case FailureCause::LineFeedsOnly:
            reason = "its lines end in LF alone; DOS line ends, CR LF, are needed";
            // Such a log has been through a conversion (a text transfer, a
            // checkout), which unix2dos undoes.
            if (step == RunStep::ScanCallerLog) {
                reason += ": unix2dos converts it";
            }
            break;
        case FailureCause::PastStringLimit:
            reason = "a path of more than 32,767 bytes";
            break;
        case FailureCause::ShrankWhileRead:
            reason = "it shrank while it was read: rotated or truncated; run again";
            break;
        case FailureCause::OthersLink:
            reason = "a symbolic link of another user, not followed";
            break;
        case FailureCause::TooFewFields:
            // Only bramwick.cfg is read a whole field at a time.
            reason = std::string(settingsFileName) + " holds " + std::to_string(error.count()) +
                     " of its " + std::to_string(settingsValueCount) +
                     " values; the fifth and the seventh may be empty lines, but must be there";
            break;
        case FailureCause::SystemError:
        case FailureCause::MissingDrive:
        case FailureCause::HeldOpen:
            reason = files.failureReason(error, path);
            break;
        case FailureCause::None:
            break;
    }
    const std::string hints = folderHints(error, position, results);
    if (!hints.empty()) {
        reason += reason.empty() ? hints : "; " + hints;
    }
    if (!reason.empty()) {
        line += " (";
        line += reason;
        line += ')';
    }
    line += lineEnd;
    return line;
}

// A failure exits with its error number, so that a scheduler or a script can
// tell it from success.
int exitStatus(const RunError& error) {
    return static_cast<int>(error.number());
}

// The report allocates nothing on the way, so that it also reports memory
// that ran out.
void RunEnding::reportOnTheScreen(Console* console) {
    if (!failure_) {
        return;
    }
    const bool lineHeld = terminal_.facts.errorIsTheScreen;
    const RunReport report(*failure_, position_.step());
    if (console == nullptr) {
        terminal_.streams.writeOutput(report.bytes());
    } else {
        console->writeStandardOutput(report.bytes());
    }
    if (!lineHeld) {
        writeFailureLine();
    }
    if (console != nullptr) {
        keyPrompt(*console, terminal_);
    }
}

void RunEnding::reportOnStandardError() {
    if (!failure_) {
        return;
    }
    terminal_.streams.writeError(RunReport(*failure_, position_.step()).bytes());
    writeFailureLine();
}

int RunEnding::finish(bool verbose) {
    if (failure_ && !lineWritten_) {
        writeFailureLine();
    }
    writeClosingLines(verbose);
    return failure_ ? exitStatus(*failure_) : 0;
}

// The line needs memory, which the report does not: without any, the report
// alone is what a failure says.
void RunEnding::writeFailureLine() {
    lineWritten_ = true;
    try {
        terminal_.streams.writeError(failureLine(*failure_, position_, files_, results_,
                                                 errorDestination(terminal_),
                                                 terminal_.facts.textLineEnd));
    } catch (const std::bad_alloc&) {
    }
}

// They need memory too, and are left out without it.
void RunEnding::writeClosingLines(bool verbose) {
    try {
        const Destination destination = errorDestination(terminal_);
        const int told = failure_ ? folderLineTold(*failure_, position_, results_) : 0;
        std::string lines = folderSlipLines(results_, position_, files_, told, destination,
                                            terminal_.facts.textLineEnd);
        if (verbose && !failure_) {
            lines +=
                summaryLine(results_, position_, files_, destination, terminal_.facts.textLineEnd);
        }
        if (!lines.empty()) {
            terminal_.streams.writeError(lines);
        }
    } catch (const std::bad_alloc&) {
    }
}

}  // namespace bramwick
