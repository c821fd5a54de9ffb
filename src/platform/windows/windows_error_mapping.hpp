#pragma once
// The one place where Windows' error codes become the numbers of the message
// table. Every file operation, reading and writing, raises through it.

#include "platform/run_error.hpp"

namespace bramwick {

// The number that reports `error` (a GetLastError() code) met during `operation`.
ErrorNumber errorNumberFor(unsigned long error, Operation operation);

[[noreturn]] void raiseSystemError(unsigned long error, Operation operation);
// Raises GetLastError() of the call that just failed.
[[noreturn]] void raiseLastError(Operation operation);

}  // namespace bramwick
