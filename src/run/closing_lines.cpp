#include "run/closing_lines.hpp"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "run/settings.hpp"

namespace bramwick {

namespace {

std::string counted(std::uint64_t count, std::string_view one, std::string_view many) {
    std::string text = std::to_string(count);
    text += ' ';
    text += count == 1 ? one : many;
    return text;
}

// The bulletins written, in their order: "A", "A and B".
std::string bulletinsShown(const RunNotes& notes, const FilesInHand& files,
                           Destination destination) {
    constexpr std::array bulletinSteps{RunStep::WriteAnsiBulletin, RunStep::WritePlainBulletin};
    std::string shown;
    for (std::size_t at = 0; at < std::min(notes.bulletinsWritten, bulletinSteps.size()); ++at) {
        shown += at > 0 ? " and " : "";
        shown += shownPath(files, files.pathOpenedIn(bulletinSteps.at(at)), destination);
    }
    return shown;
}

// The line of a folder line that slipped, with what the run did through it.
std::string slipLine(int number, std::string_view folder, std::string_view done,
                     const FilesInHand& files, Destination destination) {
    std::string line = "bramwick: line " + std::to_string(number);
    line += " of bramwick.cfg names the folder ";
    line += shownPath(files, folder, destination);
    line += " without its closing \\ or /: ";
    line += done;
    line += ", beside it, not in it";
    return line;
}

bool slipped(std::string_view folder, const FilesInHand& files) {
    return lacksClosingSeparator(folder) && files.namesFolder(folder);
}

}  // namespace

std::string folderSlipLines(const RunNotes& notes, const FilesInHand& files, int told,
                            Destination destination, std::string_view lineEnd) {
    std::string lines;
    if (notes.logRead && told != 1 && slipped(notes.logFolder, files)) {
        const std::string log =
            shownPath(files, files.pathOpenedIn(RunStep::ScanCallerLog), destination);
        lines += slipLine(1, notes.logFolder, "read " + log, files, destination);
        lines += lineEnd;
    }
    if (notes.bulletinsWritten > 0 && told != 2 && slipped(notes.bulletinFolder, files)) {
        lines += slipLine(2, notes.bulletinFolder,
                          "wrote " + bulletinsShown(notes, files, destination), files, destination);
        lines += lineEnd;
    }
    return lines;
}

std::string summaryLine(const RunNotes& notes, const FilesInHand& files, Destination destination,
                        std::string_view lineEnd) {
    std::string line = "bramwick: ";
    line += counted(notes.entries.downloads, "download entry", "download entries");
    line += ", ";
    line += std::to_string(notes.entries.withoutName);
    line += " without a file name";
    // Mostly a board whose entries differ from the shape that the cuts take.
    if (notes.entries.withoutName > 0) {
        line += " (see DOWNLOAD ENTRIES in the manual)";
    }
    line += ", ";
    line += counted(notes.names, "different name", "different names");
    line += "; ";
    if (notes.rowsListed) {
        line += "listed " + counted(*notes.rowsListed, "row", "rows");
    } else {
        line += "wrote " + bulletinsShown(notes, files, destination);
    }
    line += lineEnd;
    return line;
}

}  // namespace bramwick
