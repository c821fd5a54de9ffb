#include "platform/windows/windows_readable_file.hpp"

#include "platform/windows/windows_api.hpp"

#include <algorithm>

#include "platform/windows/error_mapping.hpp"

namespace bramwick {

std::size_t WindowsReadableFile::read(std::span<char> buffer) {
    const auto wanted = static_cast<DWORD>(std::min<std::size_t>(buffer.size(), MAXDWORD));
    DWORD count = 0;
    if (!::ReadFile(file_.get(), buffer.data(), wanted, &count, nullptr)) {
        const DWORD error = ::GetLastError();
        if (error == ERROR_HANDLE_EOF || error == ERROR_BROKEN_PIPE) {
            return 0;
        }
        raiseSystemError(error, Operation::ReadBlock);
    }
    return count;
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
