#pragma once
// Windows' own words for an error code, as a line of a message quotes them.

#include <string>

namespace bramwick {

// The system's message for `error` (a GetLastError() code) in the ANSI code
// page, without its full stop and line end; "error <code>" where it has none.
std::string errorWords(unsigned long error);

}  // namespace bramwick
