#pragma once
// Where a DOS path leads on Windows: DOS paths are Windows' own, so after the
// checks the path is only completed and widened. Its bytes are text of the
// board's code page, the system's ANSI code page. Windows itself ignores
// letter case and knows the drive letters.

#include <string>
#include <string_view>

#include "platform/run_error.hpp"

namespace bramwick {

struct WindowsPath {
    std::wstring full;         // completed; in the long form (\\?\) beyond MAX_PATH
    bool namesFolder = false;  // the path ends in a separator, "." or ".."
};

// Every check of a path, in its order; a completed path longer than Windows
// allows is a bad name too.
WindowsPath checkWindowsPath(std::string_view dosPath, Operation operation);

// The bytes as UTF-16 by the ANSI code page.
std::wstring widen(std::string_view bytes, Operation operation);

// `full` as Windows takes it in any length: the long form beyond MAX_PATH.
std::wstring usableForm(std::wstring full);

}  // namespace bramwick
