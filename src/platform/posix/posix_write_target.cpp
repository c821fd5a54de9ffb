#include "platform/posix/posix_write_target.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <optional>
#include <string>
#include <utility>

#include "platform/posix/descriptor_calls.hpp"
#include "platform/posix/dos_path_resolution.hpp"
#include "platform/posix/posix_error_mapping.hpp"
#include "platform/run_error.hpp"

namespace bramwick {

namespace {

constexpr Operation operation = Operation::OpenForWriting;

// As many links as the kernel follows in one path; more is taken as a loop.
constexpr int maxLinks = 40;

std::string readLink(int folder, const std::string& name) {
    std::string target(256, '\0');
    for (;;) {
        const ssize_t length = readlinkat(folder, name.c_str(), target.data(), target.size());
        if (length < 0) {
            raiseSystemError(errno, operation);
        }
        if (static_cast<std::size_t>(length) < target.size()) {
            target.resize(static_cast<std::size_t>(length));
            return target;
        }
        // A link holds a path, and so no more than a path may.
        if (target.size() >= pathLimit) {
            raiseSystemError(ENAMETOOLONG, operation);
        }
        target.resize(target.size() * 2);
    }
}

#ifdef __linux__
// Unreadable (no /proc): taken as on, the side that follows fewer links.
bool protectedSymlinksOn() {
    const UniqueFd setting(open("/proc/sys/fs/protected_symlinks", O_RDONLY | O_CLOEXEC));
    char value = '1';
    return !setting || read(setting.get(), &value, 1) != 1 || value != '0';
}
#endif

// Whether the kernel would refuse to follow `link`, an entry of `folder`: with
// fs.protected_symlinks on, a link in a sticky folder that anyone may write
// in is followed only by its owner or when the folder's owner owns it too.
// The kernel's own walk never sees this link, since the program follows it
// itself (to find the file a dangling link would create), so the rule is
// applied here. The kernel asks about the filesystem user ID, which this
// program never sets apart from the effective one.
bool refusedLink(int folder, const struct stat& link) {
#ifdef __linux__
    if (link.st_uid == geteuid()) {
        return false;
    }
    struct stat holder {};
    if (fstat(folder, &holder) != 0) {
        raiseSystemError(errno, operation);
    }
    constexpr mode_t shared = S_ISVTX | S_IWOTH;
    return (holder.st_mode & shared) == shared && holder.st_uid != link.st_uid &&
           protectedSymlinksOn();
#else
    (void)folder;
    (void)link;
    return false;
#endif
}

// Another user's link, in a folder that others may write in, could lead the
// bulletin over a file of this process's user: only a link that the user or
// root made is followed.
bool othersLink(const struct stat& link) {
    return link.st_uid != geteuid() && link.st_uid != 0;
}

// The entry `name` of `folder` as it is at one moment, and for a link the
// path it holds. On Linux the link itself is opened (O_PATH | O_NOFOLLOW), so
// that its owner and its path come from that one inode: a link put in its
// place between the two is never the one followed. None: no such entry.
struct Entry {
    struct stat status;
    std::string link;
};

std::optional<Entry> entryAt(int folder, const std::string& name) {
    Entry entry{};
#ifdef __linux__
    const UniqueFd opened(retryOnInterrupt(
        [&] { return openat(folder, name.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC); }));
    if (!opened) {
        if (errno == ENOENT) {
            return std::nullopt;
        }
        raiseSystemError(errno, operation);
    }
    if (fstat(opened.get(), &entry.status) != 0) {
        raiseSystemError(errno, operation);
    }
    if (S_ISLNK(entry.status.st_mode)) {
        entry.link = readLink(opened.get(), "");
    }
#else
    // No descriptor of a link itself: its path is taken only if the entry is
    // still the same link after it was read, which misses a link swapped away
    // and back in between.
    for (;;) {
        if (fstatat(folder, name.c_str(), &entry.status, AT_SYMLINK_NOFOLLOW) != 0) {
            if (errno == ENOENT) {
                return std::nullopt;
            }
            raiseSystemError(errno, operation);
        }
        if (!S_ISLNK(entry.status.st_mode)) {
            break;
        }
        entry.link = readLink(folder, name);
        struct stat after {};
        if (fstatat(folder, name.c_str(), &after, AT_SYMLINK_NOFOLLOW) == 0 &&
            after.st_dev == entry.status.st_dev && after.st_ino == entry.status.st_ino &&
            after.st_ctime == entry.status.st_ctime) {
            break;
        }
    }
#endif
    return entry;
}

// The entry `name` of `folder`, or the file that the links starting there
// finally name, whether or not that file exists. Each link is checked as it
// is met, so a chain is followed only as far as its links may be.
PosixWriteTarget followLinks(UniqueFd folder, std::string name) {
    for (int links = 0;; ++links) {
        std::optional<Entry> entry = entryAt(folder.get(), name);
        if (!entry) {
            return {std::move(folder), std::move(name), std::nullopt, {}};
        }
        if (!S_ISLNK(entry->status.st_mode)) {
            return {std::move(folder), std::move(name), entry->status, {}};
        }
        if (links == maxLinks) {
            raiseSystemError(ELOOP, operation);
        }
        if (othersLink(entry->status)) {
            throw RunError(ErrorNumber::PermissionDenied, operation, FailureCause::OthersLink);
        }
        if (refusedLink(folder.get(), entry->status)) {
            throw RunError(ErrorNumber::PermissionDenied, operation);
        }
        const std::string& link = entry->link;
        const std::size_t slash = link.rfind('/');
        if (slash != std::string::npos) {
            UniqueFd next =
                openFolderAt(folder.get(), slash == 0 ? "/" : link.substr(0, slash).c_str());
            if (!next) {
                raiseSystemError(errno, operation);
            }
            folder = std::move(next);
            name = link.substr(slash + 1);
        } else {
            name = link;
        }
        if (name.empty() || name == "." || name == "..") {
            // A link to a folder.
            throw RunError(ErrorNumber::PathFileAccessError, operation, long{EISDIR});
        }
    }
}

bool lockedByAnother(int file) {
    // Asking about a write lock over the whole file finds any lock at all.
    struct flock lock {};
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
#ifdef F_OFD_GETLK
    // Sees this process's own locks too, and those of other descriptions.
    if (fcntl(file, F_OFD_GETLK, &lock) == 0) {
        return lock.l_type != F_UNLCK;
    }
    if (errno != EINVAL) {
        raiseSystemError(errno, operation);
    }
    lock = {};
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
#endif
    if (fcntl(file, F_GETLK, &lock) != 0) {
        raiseSystemError(errno, operation);
    }
    return lock.l_type != F_UNLCK;
}

// Refuses, before a byte is written, a file that could not be written in
// place: opened for writing without truncating, and kept open for taking its
// attributes, or for writing in place.
void checkReplaceable(PosixWriteTarget& target) {
    // A folder, a device or a pipe is not written as a file; opening a device
    // might already do something.
    if (!S_ISREG(target.existing->st_mode)) {
        throw RunError(ErrorNumber::PathFileAccessError, operation,
                       long{S_ISDIR(target.existing->st_mode) ? EISDIR : EINVAL});
    }
    UniqueFd file(retryOnInterrupt([&] {
        return openat(target.folder.get(), target.name.c_str(),
                      O_WRONLY | O_CLOEXEC | O_NOCTTY | O_NOFOLLOW | O_NONBLOCK);
    }));
    if (!file) {
        raiseSystemError(errno, operation);
    }
    if (lockedByAnother(file.get())) {
        throw RunError(ErrorNumber::PermissionDenied, operation);
    }
    target.file = std::move(file);
}

}  // namespace

PosixWriteTarget findWriteTarget(std::string_view dosPath) {
    const PosixDosPath path = checkPosixPath(dosPath, operation);
    ResolvedPath resolved = resolvePath(path, operation);
    if (resolved.name.empty()) {
        // The path names a folder.
        throw RunError(ErrorNumber::PathFileAccessError, operation, long{EISDIR});
    }
    PosixWriteTarget target = followLinks(std::move(resolved.folder), std::move(resolved.name));
    if (target.existing) {
        checkReplaceable(target);
    }
    return target;
}

}  // namespace bramwick
