/*
 * Serves the program's file requests by DOS path through Win32 calls. Both open methods first put
 * the path through checkWindowsPath(), then hand back a file object that does the reading or
 * writing; a refused path or open leaves as a RunError. completedPath() and namesFolder() raise no
 * RunError when Windows refuses: they give the path unchanged, or false. failureReason() turns a
 * RunError into words afterwards.
 */
#include "platform/windows/windows_file_system.hpp"

#include "platform/windows/windows_api.hpp"

#include <chrono>
#include <string>

#include "platform/windows/unique_handle.hpp"
#include "platform/windows/windows_error_mapping.hpp"
#include "platform/windows/windows_path.hpp"
#include "platform/windows/windows_readable_file.hpp"
#include "platform/windows/windows_replacing_file.hpp"

namespace bramwick {

std::unique_ptr<ReadableFile> WindowsFileSystem::openForReading(std::string_view dosPath) {
    constexpr Operation operation = Operation::OpenForReading;
    const WindowsPath path = checkWindowsPath(dosPath, operation);
    if (path.namesFolder) {
        throw RunError(ErrorNumber::PathFileAccessError, operation);
    }
    // Others may go on reading and writing it: the board appends to its log.
    UniqueHandle file(::CreateFileW(path.full.c_str(), GENERIC_READ,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                                    FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
    if (!file) {
        raiseLastError(operation);
    }
    // A device name (CON, AUX, NUL and the like) opens a device, not a file.
    if (::GetFileType(file.get()) != FILE_TYPE_DISK) {
        // The device is already open at this point; `file` closes it as the exception leaves.
        throw RunError(ErrorNumber::PathFileAccessError, operation);
    }
    return std::make_unique<WindowsReadableFile>(std::move(file));
}

std::unique_ptr<WritableFile> WindowsFileSystem::openForWriting(std::string_view dosPath) {
    return WindowsReplacingFile::create(checkWindowsPath(dosPath, Operation::OpenForWriting),
                                        *clock_);
}

// In the ANSI code page, as the path's bytes are.
std::string WindowsFileSystem::completedPath(std::string_view dosPath) const {
    const std::string given(dosPath);
    std::string full(MAX_PATH, '\0');
    for (;;) {
        // On success the length leaves out the closing null; when the buffer is too small it is
        // the size needed with the null counted. With the first buffer of 260, a result of 259
        // fits, while 300 grows the buffer to 300 and asks again.
        const DWORD length = ::GetFullPathNameA(given.c_str(), static_cast<DWORD>(full.size()),
                                                full.data(), nullptr);
        if (length == 0) {
            return given;
        }
        if (length < full.size()) {
            full.resize(length);
            return full;
        }
        full.resize(length);
    }
}

// In the ANSI code page, as completedPath() takes the bytes.
bool WindowsFileSystem::namesFolder(std::string_view dosPath) const {
    const std::string given(dosPath);
    const DWORD attributes = ::GetFileAttributesA(given.c_str());
    // INVALID_FILE_ATTRIBUTES has every bit set, the folder bit among them, so a failed call must
    // be ruled out first.
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

std::string WindowsFileSystem::failureReason(const RunError& error,
                                             std::string_view dosPath) const {
    if (error.cause() == FailureCause::HeldOpen) {
        using std::chrono::seconds;
        // The figure comes from the constant, not from a measured time: 5000 ms reads as 5
        // seconds.
        return FileSystem::failureReason(error, dosPath) + "; waited " +
               std::to_string(std::chrono::duration_cast<seconds>(heldFileWait).count()) +
               " seconds for it to let go";
    }
    if (error.cause() != FailureCause::SystemError) {
        return FileSystem::failureReason(error, dosPath);
    }
    // Reverses the cast to long in raiseSystemError(), so the code comes back unchanged.
    return errorWords(static_cast<unsigned long>(error.systemError()));
}

}  // namespace bramwick
