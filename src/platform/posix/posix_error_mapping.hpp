#pragma once
// The one place where the operating system's errors become the numbers of the
// message table. Every file operation, reading and writing, raises through it.

#include "platform/run_error.hpp"

namespace bramwick {

// The number that reports `error` (an errno value) met during `operation`.
ErrorNumber errorNumberFor(int error, Operation operation);

[[noreturn]] void raiseSystemError(int error, Operation operation);

}  // namespace bramwick
