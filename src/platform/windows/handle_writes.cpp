/*
 * Both loops hand WriteFile the front of the bytes and then drop as many as it reports written, so
 * a partial write goes on from where it stopped.
 */
#include "platform/windows/handle_writes.hpp"

#include <algorithm>

#include "platform/run_error.hpp"
#include "platform/windows/windows_error_mapping.hpp"

namespace bramwick {

void writeAll(HANDLE handle, std::string_view bytes) noexcept {
    while (!bytes.empty()) {
        const auto wanted = static_cast<DWORD>(std::min<std::size_t>(bytes.size(), 1u << 20));
        DWORD written = 0;
        if (!::WriteFile(handle, bytes.data(), wanted, &written, nullptr) || written == 0) {
            return;
        }
        bytes.remove_prefix(written);
    }
}

void writeBlock(HANDLE handle, std::span<const char> bytes) {
    constexpr Operation writing = Operation::WriteBlock;
    while (!bytes.empty()) {
        // A DWORD cannot count every size_t, so a larger span goes in pieces: 3 GiB takes at least
        // three writes of up to 1 GiB.
        const auto wanted = static_cast<DWORD>(std::min<std::size_t>(bytes.size(), 1u << 30));
        DWORD count = 0;
        if (!::WriteFile(handle, bytes.data(), wanted, &count, nullptr)) {
            raiseLastError(writing);
        }
        if (count == 0) {
            throw RunError(ErrorNumber::DiskFull, writing);
        }
        bytes = bytes.subspan(count);
    }
}

}  // namespace bramwick
