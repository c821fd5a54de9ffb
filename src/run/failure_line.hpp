#pragma once
// The line on standard error that tells more of a failure than its report
// can: the file it was about, as the platform completes its path, and why.
// A nightly `bramwick >/dev/null` so says what went wrong.

#include <string>
#include <string_view>

#include "platform/file_system.hpp"
#include "platform/run_error.hpp"
#include "run/escaped_bytes.hpp"
#include "run/run_position.hpp"
#include "run/run_results.hpp"

namespace bramwick {

// A path as the lines on standard error show it: completed by the platform,
// its control bytes escaped (Escaping::ControlBytes) as `destination` needs.
std::string shownPath(const FileSystem& files, std::string_view dosPath, Destination destination);

// "bramwick: <completed path>: <message> (<reason>)" and `lineEnd`, for a
// failure in the step where `position` stands, the path the one that step
// opened last, completed by `files`, its control bytes escaped
// (Escaping::ControlBytes) as `destination` needs them; what the step was
// doing stands for the path where the step had no file in hand, and the
// reason is left out where there is none to give. A path joined from a
// folder line that could not be opened gets what may be wrong with that line.
std::string failureLine(const RunError& error, const RunPosition& position, const FileSystem& files,
                        const RunResults& results, Destination destination,
                        std::string_view lineEnd);

// The folder line (1 or 2) whose missing separator failureLine() tells of,
// if it tells of one; else 0.
int folderLineTold(const RunError& error, const RunPosition& position, const RunResults& results);

}  // namespace bramwick
