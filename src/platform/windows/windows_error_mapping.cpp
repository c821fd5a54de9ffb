/*
 * Turns a Windows error code into the program's own error number, or into text. raiseSystemError()
 * passes code and operation through errorNumberFor() and throws a RunError that carries the
 * number, the operation and the raw code; raiseLastError() feeds it the calling thread's last
 * error. errorWords() stands apart from these and asks the system for its message.
 */
#include "platform/windows/windows_error_mapping.hpp"

#include "platform/error_classes.hpp"
#include "platform/windows/windows_api.hpp"

namespace bramwick {

namespace {

// Not named by every SDK's headers.
constexpr unsigned long diskQuotaExceeded = 1295;

}  // namespace

using errors::opens;
using errors::opensForOutput;
using errors::otherError;
using errors::writes;

// The operation matters where one code can mean different things: ERROR_PATH_NOT_FOUND is
// PathNotFound while opening, but for any other operation otherError() chooses the number.
ErrorNumber errorNumberFor(unsigned long error, Operation operation) {
    switch (error) {
        case ERROR_ACCESS_DENIED:
        case ERROR_INVALID_ACCESS:
        case ERROR_FILE_READ_ONLY:
        case ERROR_UNABLE_TO_REMOVE_REPLACED:
        case ERROR_UNABLE_TO_MOVE_REPLACEMENT:
        case ERROR_UNABLE_TO_MOVE_REPLACEMENT_2:
            return ErrorNumber::PathFileAccessError;
        // Another program holds the file (or a part of it), and a
        // write-protected disk.
        case ERROR_SHARING_VIOLATION:
        case ERROR_LOCK_VIOLATION:
        case ERROR_SHARING_BUFFER_EXCEEDED:
        case ERROR_DRIVE_LOCKED:
        case ERROR_USER_MAPPED_FILE:
        case ERROR_WRITE_PROTECT:
            return ErrorNumber::PermissionDenied;
        case ERROR_INVALID_NAME:
        case ERROR_BAD_PATHNAME:
        case ERROR_FILENAME_EXCED_RANGE:
        case ERROR_BUFFER_OVERFLOW:
            return ErrorNumber::BadFileName;
        case ERROR_TOO_MANY_OPEN_FILES:
            // Only a call that makes a handle runs out of them.
            return opens(operation) ? ErrorNumber::TooManyFiles : otherError(operation);
        case ERROR_NOT_ENOUGH_MEMORY:
        case ERROR_OUTOFMEMORY:
            return ErrorNumber::OutOfMemory;
        case ERROR_WRITE_FAULT:
            return ErrorNumber::DeviceFault;
        case ERROR_IO_DEVICE:
            return writes(operation) ? ErrorNumber::DeviceFault : ErrorNumber::DeviceIoError;
        case ERROR_CRC:
        case ERROR_SEEK:
        case ERROR_SECTOR_NOT_FOUND:
        case ERROR_READ_FAULT:
        case ERROR_GEN_FAILURE:
        case ERROR_BAD_LENGTH:
        case ERROR_DISK_OPERATION_FAILED:
            return ErrorNumber::DeviceIoError;
        case ERROR_INVALID_DRIVE:
        case ERROR_BAD_UNIT:
        case ERROR_DEV_NOT_EXIST:
        case ERROR_BAD_NETPATH:
        case ERROR_BAD_NET_NAME:
        case ERROR_NETNAME_DELETED:
            return ErrorNumber::DeviceUnavailable;
        case ERROR_NOT_READY:
        case ERROR_NO_MEDIA_IN_DRIVE:
            return ErrorNumber::DiskNotReady;
        case ERROR_NOT_DOS_DISK:
        case ERROR_UNRECOGNIZED_MEDIA:
        case ERROR_UNRECOGNIZED_VOLUME:
            return ErrorNumber::DiskMediaError;
        case ERROR_DISK_FULL:
        case ERROR_HANDLE_DISK_FULL:
        case diskQuotaExceeded:
            return errors::noRoom(operation);
        case ERROR_CANNOT_MAKE:
            return ErrorNumber::TooManyFiles;
        case ERROR_PATH_NOT_FOUND:
        case ERROR_DIRECTORY:
            return opens(operation) ? ErrorNumber::PathNotFound : otherError(operation);
        case ERROR_FILE_NOT_FOUND:
            // Creating a file fails this way only for a folder on its path.
            return opensForOutput(operation) ? ErrorNumber::PathNotFound : otherError(operation);
        // A code not listed above still gets a number, chosen by the operation alone.
        default:
            return otherError(operation);
    }
}

void raiseSystemError(unsigned long error, Operation operation) {
    // The raw code goes along so that WindowsFileSystem::failureReason() can later look up the
    // system's own words for it.
    throw RunError(errorNumberFor(error, operation), operation, static_cast<long>(error));
}

void raiseLastError(Operation operation) {
    // No other Windows call may come between the failed one and this, or the code read here may
    // belong to that other call.
    raiseSystemError(::GetLastError(), operation);
}

std::string errorWords(unsigned long error) {
    char* text = nullptr;
    // With FORMAT_MESSAGE_ALLOCATE_BUFFER the system allocates the text and stores its address in
    // `text`, hence the cast of a pointer to that pointer; the buffer must go back through
    // LocalFree. FORMAT_MESSAGE_IGNORE_INSERTS leaves placeholders such as %1 as they stand, since
    // no arguments are passed for them.
    const DWORD length = ::FormatMessageA(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, static_cast<DWORD>(error), 0, reinterpret_cast<char*>(&text), 0, nullptr);
    // When no message is found the length is 0 and `text` stays null, which LocalFree accepts.
    std::string words = length > 0 ? std::string(text, length) : "error " + std::to_string(error);
    ::LocalFree(text);
    // Windows ends its words with a full stop and a line end.
    while (!words.empty() && (words.back() == '\n' || words.back() == '\r' || words.back() == ' ' ||
                              words.back() == '.')) {
        // One character goes at a time, so "Access is denied." with its CR and LF loses three and
        // keeps the inner spaces.
        words.pop_back();
    }
    return words;
}

}  // namespace bramwick
