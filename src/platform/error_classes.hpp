#pragma once
// What the mappings of both systems' errors to the message table share: the
// kinds of call, and what a failure reports when its error has no number of
// its own.

#include "platform/run_error.hpp"

namespace bramwick::errors {

inline bool writes(Operation operation) {
    return operation == Operation::WriteBlock || operation == Operation::CloseOutput ||
           operation == Operation::ReplaceFile;
}

inline bool opensForOutput(Operation operation) {
    return operation == Operation::OpenForWriting || operation == Operation::ReplaceFile;
}

inline bool opens(Operation operation) {
    return operation == Operation::OpenForReading || opensForOutput(operation);
}

inline ErrorNumber otherError(Operation operation) {
    switch (operation) {
        case Operation::OpenForReading:
            return ErrorNumber::FileNotFound;
        case Operation::OpenForWriting:
            return ErrorNumber::TooManyFiles;
        default:
            return ErrorNumber::PathFileAccessError;
    }
}

// No room on the disk: no room for a new entry is a full folder, no room for
// the bytes a full disk.
inline ErrorNumber noRoom(Operation operation) {
    if (opensForOutput(operation)) {
        return ErrorNumber::TooManyFiles;
    }
    return writes(operation) ? ErrorNumber::DiskFull : otherError(operation);
}

}  // namespace bramwick::errors
