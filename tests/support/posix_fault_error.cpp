/*
 * Numbers a fault in two steps: it becomes the errno value a system call would leave, which the
 * platform's own mapping then numbers for the operation.
 */
#include <cerrno>

#include "platform/posix/posix_error_mapping.hpp"
#include "support/platform_fault.hpp"

namespace bramwick::testing {

namespace {

// The error a POSIX system reports for each kind of fault.
int systemErrorOf(PlatformFault fault) {
    switch (fault) {
        case PlatformFault::Missing:
            return ENOENT;
        case PlatformFault::AccessRefused:
            return EACCES;
        case PlatformFault::LockConflict:
            return EAGAIN;
        case PlatformFault::NoSpace:
            return ENOSPC;
        case PlatformFault::IoFault:
            return EIO;
        // ENOMEDIUM is Linux's, not one of the names POSIX defines.
        case PlatformFault::NotReady:
            return ENOMEDIUM;
        case PlatformFault::TooManyOpenFiles:
            return EMFILE;
    }
    // Reached only by a value outside the enumeration, since each enumerator returns above.
    return EIO;
}

}  // namespace

ErrorNumber platformErrorNumber(PlatformFault fault, Operation operation) {
    return errorNumberFor(systemErrorOf(fault), operation);
}

}  // namespace bramwick::testing
