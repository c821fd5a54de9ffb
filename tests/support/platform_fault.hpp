#pragma once
// The kinds of failure a platform reports, and the number that the build's
// own error mapping gives each of them, so that fakes fail as the platform
// would.

#include "platform/run_error.hpp"

namespace bramwick::testing {

enum class PlatformFault {
    Missing,
    AccessRefused,
    LockConflict,
    NoSpace,  // on a write: a short write, half the bytes stored
    IoFault,
    NotReady,
    TooManyOpenFiles,
};

// The platform's error for `fault`, numbered by its mapping for `operation`.
ErrorNumber platformErrorNumber(PlatformFault fault, Operation operation);

}  // namespace bramwick::testing
