#include "platform/posix/dos_path_resolution.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <memory>
#include <optional>
#include <vector>

#include "platform/posix/descriptor_calls.hpp"
#include "platform/posix/posix_error_mapping.hpp"

namespace bramwick {

namespace {

// Folders are only walked through, so they need no read access where the
// system can open them for search alone.
#ifdef O_PATH
constexpr int folderFlags = O_PATH | O_DIRECTORY | O_CLOEXEC;
#else
constexpr int folderFlags = O_RDONLY | O_DIRECTORY | O_CLOEXEC;
#endif

char lowerAscii(char byte) {
    return (byte >= 'A' && byte <= 'Z') ? static_cast<char>(byte - 'A' + 'a') : byte;
}

bool equalIgnoringCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return lowerAscii(x) == lowerAscii(y);
           });
}

struct DirCloser {
    void operator()(DIR* dir) const { closedir(dir); }
};

// The entry of `folder` that `name` means, looked up only once `name` itself
// was missing: the one entry equal to it ignoring case, or among several the
// exact one. A folder that cannot be listed has no match.
std::optional<std::string> matchEntry(int folder, std::string_view name) {
    UniqueFd listing(openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!listing) {
        return std::nullopt;
    }
    std::unique_ptr<DIR, DirCloser> dir(fdopendir(listing.get()));
    if (!dir) {
        return std::nullopt;
    }
    listing.release();
    std::vector<std::string> matches;
    bool exact = false;
    while (const dirent* entry = readdir(dir.get())) {
        const std::string_view entryName = entry->d_name;
        if (equalIgnoringCase(entryName, name)) {
            exact = exact || entryName == name;
            matches.emplace_back(entryName);
        }
    }
    if (matches.size() == 1) {
        return matches.front();
    }
    if (exact) {
        return std::string(name);
    }
    return std::nullopt;
}

int openRetrying(int folder, const char* name, int flags) {
    return retryOnInterrupt([&] { return openat(folder, name, flags); });
}

// Opens the folder `part` of `parent`, or the entry it means ignoring case.
// On failure errno tells why.
UniqueFd openFolderPart(int parent, const std::string& part) {
    UniqueFd folder(openRetrying(parent, part.c_str(), folderFlags));
    if (!folder && errno == ENOENT) {
        if (const std::optional<std::string> match = matchEntry(parent, part);
            match && *match != part) {
            folder.reset(openRetrying(parent, match->c_str(), folderFlags));
        } else {
            errno = ENOENT;
        }
    }
    return folder;
}

// The current directory, as the kernel would complete a relative path.
std::string currentDirectory(Operation operation) {
    std::string buffer(pathLimit, '\0');
    if (getcwd(buffer.data(), buffer.size()) == nullptr) {
        // Too long to be completed, or gone: the drive's directory cannot be read.
        throw RunError(errno == ERANGE || errno == ENAMETOOLONG ? ErrorNumber::BadFileName
                                                                : ErrorNumber::DeviceUnavailable,
                       operation);
    }
    buffer.resize(buffer.find('\0'));
    return buffer;
}

std::size_t depthOf(std::string_view posixPath) {
    std::size_t depth = 0;
    bool inPart = false;
    for (char byte : posixPath) {
        if (byte == '/') {
            inPart = false;
        } else if (!inPart) {
            inPart = true;
            ++depth;
        }
    }
    return depth;
}

// A drive's folder: dosdevices/x: as Wine names it, else any letter case of
// it. On failure `error` tells why.
UniqueFd findDriveFolder(char drive, int& error) {
    const std::string entry = std::string(1, lowerAscii(drive)) + ":";
    UniqueFd folder(openRetrying(AT_FDCWD, ("dosdevices/" + entry).c_str(), folderFlags));
    error = errno;
    if (!folder && error == ENOENT) {
        const UniqueFd devices = openFolderPart(AT_FDCWD, "dosdevices");
        error = errno;
        if (devices) {
            folder = openFolderPart(devices.get(), entry);
            error = errno;
        }
    }
    return folder;
}

UniqueFd openDriveFolder(char drive, Operation operation) {
    int error = 0;
    UniqueFd folder = findDriveFolder(drive, error);
    if (!folder) {
        // A drive that is there but cannot be used is as unavailable as a missing one.
        if (error == ENOENT || error == ENOTDIR || error == EACCES || error == EPERM ||
            error == ELOOP) {
            throw RunError(ErrorNumber::DeviceUnavailable, operation, FailureCause::MissingDrive);
        }
        raiseSystemError(error, operation);
    }
    return folder;
}

StartFolder findStartFolder(const DosPath& parsed, Operation operation) {
    StartFolder start;
    if (parsed.drive) {
        start.driveFolder = openDriveFolder(*parsed.drive, operation);
        start.posixPath =
            currentDirectory(operation) + "/dosdevices/" + lowerAscii(*parsed.drive) + ":";
    } else if (!parsed.absolute) {
        start.posixPath = currentDirectory(operation);
        start.depth = depthOf(start.posixPath);
    }
    return start;
}

std::size_t completedLength(const PosixDosPath& path) {
    std::size_t length = path.start.posixPath.size();
    for (const std::string& folder : path.path.folders) {
        length += 1 + folder.size();
    }
    if (!path.path.name.empty()) {
        length += 1 + path.path.name.size();
    }
    return length;
}

}  // namespace

UniqueFd openFolderAt(int from, const char* path) {
    return UniqueFd(openRetrying(from, path, folderFlags));
}

int StartFolder::fd() const {
    return driveFolder ? driveFolder.get() : AT_FDCWD;
}

std::string PosixDosPath::directPath() const {
    std::string joined = (path.absolute && !path.drive) ? "/" : "";
    for (const std::string& folder : path.folders) {
        joined += folder;
        joined += '/';
    }
    joined += path.name;
    return joined;
}

PosixDosPath checkPosixPath(std::string_view dosPath, Operation operation) {
    PosixDosPath checked;
    checked.path = checkDosPath(dosPath, operation, [&](const DosPath& parsed) {
        checked.start = findStartFolder(parsed, operation);
        return checked.start.depth;
    });
    // The completed path must fit the platform's limit, its ending NUL included.
    if (completedLength(checked) >= pathLimit) {
        throw RunError(ErrorNumber::BadFileName, operation);
    }
    return checked;
}

bool leadsToFolder(const DosPath& path) {
    int error = 0;
    UniqueFd folder =
        path.drive ? findDriveFolder(*path.drive, error)
                   : UniqueFd(openRetrying(AT_FDCWD, path.absolute ? "/" : ".", folderFlags));
    for (const std::string& part : path.folders) {
        if (!folder) {
            return false;
        }
        folder = openFolderPart(folder.get(), part);
    }
    return folder && (path.name.empty() || openFolderPart(folder.get(), path.name));
}

ResolvedPath resolvePath(const PosixDosPath& path, Operation operation) {
    const char* startName = (path.path.absolute && !path.path.drive) ? "/" : ".";
    UniqueFd folder(openRetrying(path.start.fd(), startName, folderFlags));
    if (!folder) {
        raiseSystemError(errno, operation);
    }
    for (const std::string& part : path.path.folders) {
        UniqueFd next = openFolderPart(folder.get(), part);
        if (!next) {
            if (errno == ENOENT || errno == ENOTDIR) {
                throw RunError(ErrorNumber::PathNotFound, operation, long{errno});
            }
            raiseSystemError(errno, operation);
        }
        folder = std::move(next);
    }
    ResolvedPath resolved{std::move(folder), path.path.name, true};
    if (resolved.name.empty()) {
        return resolved;
    }
    struct stat status {};
    if (fstatat(resolved.folder.get(), resolved.name.c_str(), &status, 0) == 0 || errno != ENOENT) {
        // Present as written; any other trouble is for the caller's open to report.
        return resolved;
    }
    if (std::optional<std::string> match = matchEntry(resolved.folder.get(), resolved.name)) {
        resolved.name = std::move(*match);
    } else {
        resolved.exists = false;
    }
    return resolved;
}

}  // namespace bramwick
