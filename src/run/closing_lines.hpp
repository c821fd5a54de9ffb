#pragma once
// The lines on standard error after a run, below its failure line if it has
// one: a folder line of bramwick.cfg that names a folder without its closing
// separator, and under --verbose, what a run that succeeded did.

#include <optional>
#include <string>
#include <string_view>

#include "platform/file_system.hpp"
#include "run/escaped_bytes.hpp"
#include "run/run_position.hpp"
#include "run/run_results.hpp"

namespace bramwick {

// A path as the lines on standard error show it, the failure line's too:
// completed by the platform, its control bytes escaped
// (Escaping::ControlBytes) as `destination` needs.
std::string shownPath(const FileSystem& files, std::string_view dosPath, Destination destination);

// A line for line 1 and for line 2 of bramwick.cfg where it names a folder
// that is there, without its closing \ or /, and the run read the log or
// wrote a bulletin joined from it, so beside the folder and not in it:
// "bramwick: line <n> of bramwick.cfg names the folder <folder> without its
// closing \ or /: read <path> (wrote <path> and <path>), beside it, not in
// it". None for the line that the failure line told of already (`told`; 0: none).
std::string folderSlipLines(const RunResults& results, const RunPosition& position,
                            const FileSystem& files, int told, Destination destination,
                            std::string_view lineEnd);

// "bramwick: <n> download entries, <n> without a file name, <n> different
// names; wrote <path> and <path>" (a listing: "listed <n> rows") and a line
// end, the paths completed and escaped as the failure line shows them.
std::string summaryLine(const RunResults& results, const RunPosition& position,
                        const FileSystem& files, Destination destination, std::string_view lineEnd);

}  // namespace bramwick
