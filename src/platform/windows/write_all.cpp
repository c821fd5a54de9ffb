/*
 * Writes bytes to a handle in pieces of at most 1 MiB, continuing after partial writes and
 * returning silently on failure or no progress.
 */
#include "platform/windows/write_all.hpp"

#include <algorithm>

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

}  // namespace bramwick
