#pragma once
// The file that writing a DOS path replaces or creates, found and checked
// before a byte is written.

#include <string>

#include "platform/windows/windows_path.hpp"

namespace bramwick {

struct WriteTarget {
    std::wstring folder;  // with its closing backslash; the replacement is made in it
    std::wstring name;    // an existing file's own name (its letter case), else as given
    bool exists = false;
};

// An existing file must be a plain file, not read-only, that no other program
// holds open without sharing or has locked.
WriteTarget findWriteTarget(const WindowsPath& path);

}  // namespace bramwick
