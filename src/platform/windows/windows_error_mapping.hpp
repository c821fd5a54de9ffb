#pragma once
// The one place where Windows' error codes become the numbers of the message
// table, and Windows' own words for them, as a line of a message quotes them.
// Every file operation, reading and writing, raises through it.

#include <string>

#include "platform/run_error.hpp"

namespace bramwick {

// The number that reports `error` (a GetLastError() code) met during `operation`.
ErrorNumber errorNumberFor(unsigned long error, Operation operation);

[[noreturn]] void raiseSystemError(unsigned long error, Operation operation);
// Raises GetLastError() of the call that just failed.
[[noreturn]] void raiseLastError(Operation operation);

// The system's message for `error` (a GetLastError() code) in the ANSI code
// page, without its full stop and line end; "error <code>" where it has none.
std::string errorWords(unsigned long error);

}  // namespace bramwick
