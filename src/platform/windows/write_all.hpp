#pragma once
// Writing every byte to a handle, without allocating.

#include "platform/windows/windows_api.hpp"

#include <string_view>

namespace bramwick {

// Gives up quietly when the handle fails: nobody is left to tell that the
// console's output is gone.
void writeAll(HANDLE handle, std::string_view bytes) noexcept;

}  // namespace bramwick
