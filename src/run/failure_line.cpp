/*
 * Makes the one-line report of a failed run, and the warning about line ends. FilesInHand stands
 * in front of the real file system, passes the calls on and notes the path of each open. The
 * report then names that path, or what the step was doing if no file was opened yet.
 */
#include "run/failure_line.hpp"

namespace bramwick {

namespace {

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
        // A new step without a case of its own is reported as drawing the screen.
        default:
            return "drawing the screen";
    }
}

}  // namespace

// The path is noted before the open, so that an open that raises is still reported by name. It
// stays noted afterwards, for failures while reading.
std::unique_ptr<ReadableFile> FilesInHand::openForReading(std::string_view dosPath) {
    path_ = dosPath;
    return files_.openForReading(dosPath);
}

std::unique_ptr<WritableFile> FilesInHand::openForWriting(std::string_view dosPath) {
    path_ = dosPath;
    return files_.openForWriting(dosPath);
}

std::string FilesInHand::completedPath(std::string_view dosPath) const {
    return files_.completedPath(dosPath);
}

std::string FilesInHand::failureReason(const RunError& error, std::string_view dosPath) const {
    return files_.failureReason(error, dosPath);
}

// Gives "bramwick: <path>: File not found" for error 53, with the reason in brackets behind it
// when there is one.
std::string failureLine(const RunError& error, RunStep step, const FilesInHand& files) {
    std::string line(linePrefix);
    // A path past the string limit was never made, and would fill the screen.
    const bool withPath = !files.path().empty() && error.cause() != FailureCause::PastStringLimit;
    if (withPath) {
        line += files.completedPath(files.path());
    } else {
        line += stepDoing(step);
    }
    line += ": ";
    line += errorMessage(error.number());
    std::string reason;
    switch (error.cause()) {
        case FailureCause::LineFeedsOnly:
            reason = "its lines end in LF alone; DOS line ends, CR LF, are needed";
            break;
        case FailureCause::PastStringLimit:
            reason = "a path of more than 32,767 bytes";
            break;
        case FailureCause::SystemError:
        case FailureCause::MissingDrive:
            // Needs the path as it was opened, not the completed one shown above.
            reason = files.failureReason(error, files.path());
            break;
        case FailureCause::None:
            break;
    }
    // No cause, or a platform with nothing to add, leaves the reason empty and the line without
    // brackets.
    if (!reason.empty()) {
        line += " (";
        line += reason;
        line += ')';
    }
    line += '\n';
    return line;
}

// Names the file opened last, so it has to be built before another one is opened.
std::string lineFeedsWarning(const FilesInHand& files) {
    std::string line(linePrefix);
    line += files.completedPath(files.path());
    line += ": warning: its lines end in LF alone, not CR LF, so the counts cannot be trusted\n";
    return line;
}

}  // namespace bramwick
