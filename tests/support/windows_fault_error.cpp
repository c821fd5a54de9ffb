/*
 * Turns a kind of fault into a Windows error code and passes that, with the operation, through
 * errorNumberFor; NoSpace, for example, goes in as ERROR_DISK_FULL.
 */
#include "platform/windows/windows_api.hpp"

#include "platform/windows/windows_error_mapping.hpp"
#include "support/platform_fault.hpp"

namespace bramwick::testing {

namespace {

// The error Windows reports for each kind of fault.
DWORD systemErrorOf(PlatformFault fault) {
    // Without a default label, a compiler that checks enum switches can warn when a new fault has
    // no case.
    switch (fault) {
        case PlatformFault::Missing:
            return ERROR_FILE_NOT_FOUND;
        case PlatformFault::AccessRefused:
            return ERROR_ACCESS_DENIED;
        case PlatformFault::LockConflict:
            return ERROR_LOCK_VIOLATION;
        case PlatformFault::NoSpace:
            return ERROR_DISK_FULL;
        case PlatformFault::IoFault:
            return ERROR_IO_DEVICE;
        case PlatformFault::NotReady:
            return ERROR_NOT_READY;
        case PlatformFault::TooManyOpenFiles:
            return ERROR_TOO_MANY_OPEN_FILES;
    }
    // Reached only by a value outside the cases above, which then counts as IoFault.
    return ERROR_IO_DEVICE;
}

}  // namespace

ErrorNumber platformErrorNumber(PlatformFault fault, Operation operation) {
    return errorNumberFor(systemErrorOf(fault), operation);
}

}  // namespace bramwick::testing
