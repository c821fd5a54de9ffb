/*
 * Builds the text of the lines that close a run and hands it back as strings, so the caller does
 * the printing. Both builders take the run's results for what was done and ask the position, step
 * by step, for the paths involved. Those paths all go through shownPath, so a file looks the same
 * in either line.
 */
#include "run/closing_lines.hpp"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "run/settings.hpp"

namespace bramwick {

namespace {

// Exactly 1 takes the singular, so zero reads as "0 rows".
std::string counted(std::uint64_t count, std::string_view one, std::string_view many) {
    std::string text = std::to_string(count);
    text += ' ';
    text += count == 1 ? one : many;
    return text;
}

// The bulletins written, in their order: "A", "A and B".
std::string bulletinsShown(const RunResults& results, const RunPosition& position,
                           const FileSystem& files, Destination destination) {
    // Must stay in the order the bulletins are written: only their number is known, so a count of
    // 1 names the ANSI one alone.
    constexpr std::array bulletinSteps{RunStep::WriteAnsiBulletin, RunStep::WritePlainBulletin};
    std::string shown;
    for (std::size_t at = 0; at < std::min(results.bulletinsWritten, bulletinSteps.size()); ++at) {
        shown += at > 0 ? " and " : "";
        shown += shownPath(files, position.pathOpenedIn(bulletinSteps.at(at)), destination);
    }
    return shown;
}

// The line of a folder line that slipped, with what the run did through it.
std::string slipLine(int number, std::string_view folder, std::string_view done,
                     const FileSystem& files, Destination destination) {
    std::string line = "bramwick: line " + std::to_string(number);
    line += " of bramwick.cfg names the folder ";
    line += shownPath(files, folder, destination);
    line += " without its closing \\ or /: ";
    line += done;
    line += ", beside it, not in it";
    return line;
}

// The text is tested first, so the file system is asked only about a name that lacks its
// separator.
bool slipped(std::string_view folder, const FileSystem& files) {
    return lacksClosingSeparator(folder) && files.namesFolder(folder);
}

}  // namespace

// The settings name the folders: their control bytes would act on the
// operator's terminal.
std::string shownPath(const FileSystem& files, std::string_view dosPath, Destination destination) {
    // Completed first and escaped last: the platform gets the path's real bytes, and what it adds
    // is escaped too.
    return escaped(files.completedPath(dosPath), Escaping::ControlBytes, destination);
}

// The result is empty when neither line slipped. A `told` of 1 or 2 silences that line alone.
std::string folderSlipLines(const RunResults& results, const RunPosition& position,
                            const FileSystem& files, int told, Destination destination,
                            std::string_view lineEnd) {
    std::string lines;
    if (results.logRead && told != 1 && slipped(results.logFolder, files)) {
        const std::string log =
            shownPath(files, position.pathOpenedIn(RunStep::ScanCallerLog), destination);
        lines += slipLine(1, results.logFolder, "read " + log, files, destination);
        lines += lineEnd;
    }
    // A run that wrote one bulletin and then failed still gets this line, naming that bulletin
    // only.
    if (results.bulletinsWritten > 0 && told != 2 && slipped(results.bulletinFolder, files)) {
        lines += slipLine(2, results.bulletinFolder,
                          "wrote " + bulletinsShown(results, position, files, destination), files,
                          destination);
        lines += lineEnd;
    }
    return lines;
}

std::string summaryLine(const RunResults& results, const RunPosition& position,
                        const FileSystem& files, Destination destination,
                        std::string_view lineEnd) {
    std::string line = "bramwick: ";
    line += counted(results.entries.downloads, "download entry", "download entries");
    line += ", ";
    line += std::to_string(results.entries.withoutName);
    line += " without a file name";
    // Mostly a board whose entries differ from the shape that the cuts take.
    if (results.entries.withoutName > 0) {
        line += " (see DOWNLOAD ENTRIES in the manual)";
    }
    line += ", ";
    line += counted(results.names, "different name", "different names");
    line += "; ";
    // Being set, not being above zero, marks a listing: an empty one still says "listed 0 rows".
    if (results.rowsListed) {
        line += "listed " + counted(*results.rowsListed, "row", "rows");
    } else {
        line += "wrote " + bulletinsShown(results, position, files, destination);
    }
    line += lineEnd;
    return line;
}

}  // namespace bramwick
