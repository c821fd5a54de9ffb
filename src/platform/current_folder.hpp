#pragma once
// The current directory of the process: where bramwick.cfg is read, and where
// relative paths and drive letters start.

#include <optional>
#include <string>

namespace bramwick {

// Makes `folder` (a path as the system takes it; a relative one starts in the
// current directory) the current directory. Nothing when it did; else the
// system's own words for why it could not, with nothing changed.
std::optional<std::string> enterFolder(const std::string& folder);

}  // namespace bramwick
