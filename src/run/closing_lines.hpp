#pragma once
// The lines on standard error after a run, below its failure line if it has
// one: under --verbose, what a run that succeeded did.

#include <string>
#include <string_view>

#include "run/escaped_bytes.hpp"
#include "run/failure_line.hpp"
#include "run/run_notes.hpp"

namespace bramwick {

// "bramwick: <n> download entries, <n> without a file name, <n> different
// names; wrote <path> and <path>" (a listing: "listed <n> rows") and a line
// end, the paths completed and escaped as the failure line shows them.
std::string summaryLine(const RunNotes& notes, const FilesInHand& files, Destination destination,
                        std::string_view lineEnd);

}  // namespace bramwick
