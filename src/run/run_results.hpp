#pragma once
// What a run has found out and got done on its way, for the lines on
// standard error after it: the folder lines of bramwick.cfg, the files it
// read and wrote, and what its scan counted. Set without memory once the
// settings are read: a failure is then the step's own. The paths of those
// files are the run's position's (run_position.hpp).

#include <cstddef>
#include <optional>
#include <string>

#include "analysis/scan_options.hpp"

namespace bramwick {

struct RunResults {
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
