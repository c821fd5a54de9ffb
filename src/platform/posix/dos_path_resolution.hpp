#pragma once
// Where a DOS path leads on POSIX. A relative path starts in the current
// directory, "\x" at "/", and a drive "X:" in the folder that the entry
// dosdevices/x: of the current directory leads to (a Wine prefix's layout).
// DOS names ignore letter case, so a part missing as written is the one entry
// of its folder that matches it ignoring case.

#include <climits>
#include <cstddef>
#include <string>
#include <string_view>

#include "platform/dos_path.hpp"
#include "platform/posix/unique_fd.hpp"
#include "platform/run_error.hpp"

namespace bramwick {

// The longest path the system takes, its ending NUL included; a system that
// sets no limit is held to Linux's.
#ifdef PATH_MAX
inline constexpr std::size_t pathLimit = PATH_MAX;
#else
inline constexpr std::size_t pathLimit = 4096;
#endif

struct StartFolder {
    UniqueFd driveFolder;   // open for a path with a drive, empty otherwise
    std::string posixPath;  // of the folder the parts follow; empty for the root
    std::size_t depth = 0;  // of the current directory, for a relative path without a drive

    int fd() const;  // the folder for openat()
};

struct PosixDosPath {
    DosPath path;  // checked, "." and ".." worked out
    StartFolder start;

    // The parts as given, for one openat() from start.fd(): all it takes when
    // every name exists as written.
    std::string directPath() const;
};

// Every check of a path, in its order; a completed path longer than the
// platform allows is a bad name too.
PosixDosPath checkPosixPath(std::string_view dosPath, Operation operation);

struct ResolvedPath {
    UniqueFd folder;   // the folder that holds the last part
    std::string name;  // the existing entry's own name, else the name as given;
                       // empty when the path names `folder` itself
    bool exists = false;
};

// Opens the folder that the POSIX path `path` leads to from `from`, for
// walking through only. On failure errno tells why.
UniqueFd openFolderAt(int from, const char* path);

// Resolves every folder ("Path not found" for one that is missing or is no
// folder) and finds the entry the last part means, if there is one.
ResolvedPath resolvePath(const PosixDosPath& path, Operation operation);

// Whether every part of `path`, its last one too, is a folder, each found as
// resolvePath() finds it. Raises nothing: a part missing, or a drive without
// its entry, leads to no folder.
bool leadsToFolder(const DosPath& path);

}  // namespace bramwick
