#include "platform/posix/error_mapping.hpp"

#include <cerrno>

namespace bramwick {

namespace {

bool writes(Operation operation) {
    return operation == Operation::WriteBlock || operation == Operation::CloseOutput ||
           operation == Operation::ReplaceFile;
}

bool opensForOutput(Operation operation) {
    return operation == Operation::OpenForWriting || operation == Operation::ReplaceFile;
}

// What an error with no number of its own reports.
ErrorNumber otherError(Operation operation) {
    switch (operation) {
        case Operation::OpenForReading:
            return ErrorNumber::FileNotFound;
        case Operation::OpenForWriting:
            return ErrorNumber::TooManyFiles;
        default:
            return ErrorNumber::PathFileAccessError;
    }
}

}  // namespace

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
            return operation == Operation::OpenForReading || opensForOutput(operation)
                       ? ErrorNumber::TooManyFiles
                       : otherError(operation);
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
            // No room for the bytes is a full disk; no room for a new entry is a
            // full folder.
            if (opensForOutput(operation)) {
                return ErrorNumber::TooManyFiles;
            }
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
    throw RunError(errorNumberFor(error, operation), operation);
}

}  // namespace bramwick
