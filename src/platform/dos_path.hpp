#pragma once
// DOS paths: the split into drive, folders and name, and the checks a path
// must pass before any platform is asked to open it. Portable: each platform
// supplies only its drive check and where a relative path starts.

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/run_error.hpp"

namespace bramwick {

struct DosPath {
    std::optional<char> drive;         // the letter as written, without its colon
    bool absolute = false;             // starts at the root (of its drive, if it has one)
    std::vector<std::string> folders;  // in order, empty parts left out
    std::string name;                  // the last part; empty when the path names a folder
};

// Splits without judging: "\" and "/" both separate, a letter and a colon at
// the start are the drive.
DosPath parseDosPath(std::string_view path);

// The platform's part of the checks. Raises "Device unavailable" for a drive it
// cannot use; gives the depth of the folder a relative path starts in (0 for a
// root), which decides how far ".." may climb.
using StartDepth = std::function<std::size_t(const DosPath& parsed)>;

// Checks in DOS's order: an empty path, then the drive (startDepth), then
// the name. Gives the path with "." and ".." worked out: no "." is left, and a
// ".." only at the start of a relative path. A path that ends in "." or ".."
// names a folder, so its name comes out empty.
DosPath checkDosPath(std::string_view path, Operation operation, const StartDepth& startDepth);

}  // namespace bramwick
