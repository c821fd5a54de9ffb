#include "platform/windows/windows_readable_file.hpp"

#include "platform/windows/windows_api.hpp"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <utility>

#include "platform/windows/windows_error_mapping.hpp"

namespace bramwick {

namespace {

// One ReadFile, from the handle's position or, given `at`, from its offset.
// The end of the file, and of a pipe whose writer is gone, reads as 0 bytes.
std::size_t readOnce(HANDLE file, std::span<char> buffer, OVERLAPPED* at) {
    const auto wanted = static_cast<DWORD>(std::min<std::size_t>(buffer.size(), MAXDWORD));
    DWORD count = 0;
    if (!::ReadFile(file, buffer.data(), wanted, &count, at)) {
        const DWORD error = ::GetLastError();
        if (error == ERROR_HANDLE_EOF || error == ERROR_BROKEN_PIPE) {
            return 0;
        }
        raiseSystemError(error, Operation::ReadBlock);
    }
    return count;
}

}  // namespace

WindowsReadableFile::WindowsReadableFile(UniqueHandle file) : file_(std::move(file)) {
    LARGE_INTEGER size{};
    if (::GetFileType(file_.get()) == FILE_TYPE_DISK && ::GetFileSizeEx(file_.get(), &size)) {
        readsAtOffsets_ = true;
        size_ = static_cast<std::uint64_t>(size.QuadPart);
    }
}

std::size_t WindowsReadableFile::read(std::span<char> buffer) {
    return readOnce(file_.get(), buffer, nullptr);
}

// On a handle opened for synchronous reads the offset is where this read
// starts; the handle's position moves on past it.
std::size_t WindowsReadableFile::readAt(std::span<char> buffer, std::uint64_t offset) {
    // Beyond the largest offset a file may have lies beyond its end.
    if (offset > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
        return 0;
    }
    OVERLAPPED at{};
    at.Offset = static_cast<DWORD>(offset & 0xFFFFFFFFu);
    at.OffsetHigh = static_cast<DWORD>(offset >> 32);
    return readOnce(file_.get(), buffer, &at);
}

std::uint64_t WindowsReadableFile::currentSize() const {
    LARGE_INTEGER size{};
    if (!::GetFileSizeEx(file_.get(), &size)) {
        raiseLastError(Operation::ReadBlock);
    }
    return static_cast<std::uint64_t>(size.QuadPart);
}

void WindowsReadableFile::close() {
    const HANDLE file = file_.release();
    if (file == INVALID_HANDLE_VALUE) {
        return;
    }
    if (!::CloseHandle(file)) {
        raiseLastError(Operation::CloseInput);
    }
}

}  // namespace bramwick
