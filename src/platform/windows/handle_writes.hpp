#pragma once
// Writing every byte to a handle: quietly for the console's text, or raising
// for a bulletin's.

#include "platform/windows/windows_api.hpp"

#include <span>
#include <string_view>

namespace bramwick {

// Without allocating. Gives up quietly when the handle fails: nobody is left
// to tell that the console's output is gone.
void writeAll(HANDLE handle, std::string_view bytes) noexcept;

// All the bytes at the handle's position, or a RunError for WriteBlock (a
// write that stores nothing is "Disk full").
void writeBlock(HANDLE handle, std::span<const char> bytes);

}  // namespace bramwick
