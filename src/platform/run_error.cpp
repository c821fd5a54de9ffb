/*
 * Maps each error number to a fixed message, which the exception's what() hands out as well. The
 * texts are string literals, so nothing is allocated and the results stay valid for the whole run.
 */
#include "platform/run_error.hpp"

namespace bramwick {

std::string_view errorMessage(ErrorNumber number) {
    switch (number) {
        case ErrorNumber::IllegalFunctionCall:
            return "Illegal function call";
        case ErrorNumber::OutOfMemory:
            return "Out of memory";
        case ErrorNumber::OutOfStringSpace:
            return "Out of string space";
        case ErrorNumber::DeviceFault:
            return "Device fault";
        case ErrorNumber::BadFileNameOrNumber:
            return "Bad file name or number";
        case ErrorNumber::FileNotFound:
            return "File not found";
        case ErrorNumber::DeviceIoError:
            return "Device I/O error";
        case ErrorNumber::DiskFull:
            return "Disk full";
        case ErrorNumber::InputPastEndOfFile:
            return "Input past end of file";
        case ErrorNumber::BadFileName:
            return "Bad file name";
        case ErrorNumber::TooManyFiles:
            return "Too many files";
        case ErrorNumber::DeviceUnavailable:
            return "Device unavailable";
        case ErrorNumber::PermissionDenied:
            return "Permission denied";
        case ErrorNumber::DiskNotReady:
            return "Disk not ready";
        case ErrorNumber::DiskMediaError:
            return "Disk-media error";
        case ErrorNumber::PathFileAccessError:
            return "Path/File access error";
        case ErrorNumber::PathNotFound:
            return "Path not found";
    }
    // Reached only by a value that is no enumerator, such as 6 cast to the type.
    return "Unprintable error";
}

// A view's data() need not end in a zero byte. It does here because each view covers a whole
// literal, which a message cut or built at run time would not.
const char* RunError::what() const noexcept {
    return errorMessage(number_).data();
}

}  // namespace bramwick
