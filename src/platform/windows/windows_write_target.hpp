#pragma once
// The file that writing a DOS path replaces or creates, found and checked
// before a byte is written.

#include <string>

#include "platform/windows/held_file_wait.hpp"
#include "platform/windows/windows_path.hpp"

namespace bramwick {

struct WindowsWriteTarget {
    std::wstring folder;  // with its closing backslash; the replacement is made in it
    std::wstring name;    // an existing file's own name (its letter case), else as given
    bool exists = false;
};

// What keeps an existing file from being replaced now: opened for writing
// without a byte changed, as writing in place would be, and for deletion,
// which its replacement needs, and locked whole for a moment.
struct ReplaceCheck {
    unsigned long error = 0;  // the refusal's code, another program's hold among them
    bool device = false;      // no file on a disk, but a device that the name opened
};
ReplaceCheck checkReplaceable(const std::wstring& full);

// An existing file must be a plain file, not read-only, that no other program
// holds open without sharing or has locked; one that another program holds is
// waited for through `wait`.
WindowsWriteTarget findWriteTarget(const WindowsPath& path, HeldFileWait& wait);

}  // namespace bramwick
