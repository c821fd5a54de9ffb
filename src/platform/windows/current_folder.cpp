#include "platform/current_folder.hpp"

#include "platform/windows/windows_api.hpp"

#include "platform/windows/windows_error_mapping.hpp"

namespace bramwick {

// In the ANSI code page, as the arguments' bytes are. A folder on another
// drive makes that drive the current one too.
std::optional<std::string> enterFolder(const std::string& folder) {
    if (::SetCurrentDirectoryA(folder.c_str())) {
        return std::nullopt;
    }
    return errorWords(::GetLastError());
}

}  // namespace bramwick
