#pragma once
// The file that writing a DOS path replaces or creates, found and checked
// before a byte is written.

#include <sys/stat.h>

#include <optional>
#include <string>
#include <string_view>

#include "platform/posix/unique_fd.hpp"

namespace bramwick {

struct PosixWriteTarget {
    UniqueFd folder;                      // holds the file; its replacement is made beside it
    std::string name;                     // the file's name in `folder`
    std::optional<struct stat> existing;  // the file as it is now, if there is one
    UniqueFd file;                        // that file, open for writing
};

// Resolves the path as for reading, then follows a symbolic link to the file
// it finally names (the link itself stays), but only a link of the process's
// user or of root, and no link that the kernel's fs.protected_symlinks keeps
// the process from following ("Permission denied"). An existing file must be
// a plain file that the process may open for writing and that no other
// program holds a lock on.
PosixWriteTarget findWriteTarget(std::string_view dosPath);

}  // namespace bramwick
