#include "platform/posix/posix_error_mapping.hpp"

#include <cerrno>

#include "platform/error_classes.hpp"

namespace bramwick {

using errors::opens;
using errors::opensForOutput;
using errors::otherError;
using errors::writes;

ErrorNumber errorNumberFor(int error, Operation operation) {
    switch (error) {
        case EACCES:
        case EPERM:
        case EISDIR:
            return ErrorNumber::PathFileAccessError;
        case EAGAIN:
#if EWOULDBLOCK != EAGAIN
        case EWOULDBLOCK:
#endif
        case EBUSY:
        case ETXTBSY:
        case EROFS:
            return ErrorNumber::PermissionDenied;
        case ENAMETOOLONG:
            return ErrorNumber::BadFileName;
        case EMFILE:
        case ENFILE:
            // Only a call that makes a descriptor runs out of them.
            return opens(operation) ? ErrorNumber::TooManyFiles : otherError(operation);
        case ENOMEM:
            return ErrorNumber::OutOfMemory;
        case EIO:
            return writes(operation) ? ErrorNumber::DeviceFault : ErrorNumber::DeviceIoError;
        case ENXIO:
        case ENODEV:
            return ErrorNumber::DeviceUnavailable;
#ifdef ENOMEDIUM
        case ENOMEDIUM:
            return ErrorNumber::DiskNotReady;
#endif
#ifdef EMEDIUMTYPE
        case EMEDIUMTYPE:
            return ErrorNumber::DiskMediaError;
#endif
        case ENOSPC:
        case EDQUOT:
            return errors::noRoom(operation);
        case EFBIG:
            // Past the file-size limit (ulimit -f): the room allowed is used up.
            return writes(operation) ? ErrorNumber::DiskFull : otherError(operation);
        case ENOENT:
        case ENOTDIR:
            // Creating a file fails this way only for a folder on its path.
            return opensForOutput(operation) ? ErrorNumber::PathNotFound : otherError(operation);
        default:
            return otherError(operation);
    }
}

void raiseSystemError(int error, Operation operation) {
    throw RunError(errorNumberFor(error, operation), operation, static_cast<long>(error));
}

}  // namespace bramwick
