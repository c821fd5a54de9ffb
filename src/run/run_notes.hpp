#pragma once
// What a run has learnt on its way that the lines on standard error after it
// may need: the folder lines of bramwick.cfg, what it got done, and what its
// scan counted. Noted without memory once the settings are read: a failure
// is then the step's own. The paths are the run's FilesInHand's.

#include <cstddef>
#include <optional>
#include <string>

#include "analysis/scan_options.hpp"

namespace bramwick {

struct RunNotes {
    // Lines 1 and 2 of bramwick.cfg, which begin the paths of the caller log
    // and of the bulletins.
    std::string logFolder;
    std::string bulletinFolder;
    // The caller log read to its end; the bulletins written, in their order.
    bool logRead = false;
    std::size_t bulletinsWritten = 0;
    // What the scan counted: its download entries, and the different names.
    EntryCounts entries;
    std::size_t names = 0;
    // A listing's rows, once they were printed.
    std::optional<std::size_t> rowsListed;
};

}  // namespace bramwick
