#include "platform/posix/posix_replacing_file.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string_view>
#include <utility>

#include "platform/hidden_suffix.hpp"
#include "platform/posix/abandoned_files.hpp"
#include "platform/posix/descriptor_calls.hpp"
#include "platform/posix/file_attributes.hpp"
#include "platform/posix/in_place_file.hpp"
#include "platform/posix/posix_error_mapping.hpp"
#include "platform/run_error.hpp"

namespace bramwick {

namespace {

constexpr Operation opening = Operation::OpenForWriting;
constexpr Operation closing = Operation::CloseOutput;

// An unnamed file is given its name through /proc/self/fd (linkat with
// AT_EMPTY_PATH would need a capability), so without /proc it is not made.
std::string unnamedFilePath(int fd) {
    return "/proc/self/fd/" + std::to_string(fd);
}

// The new file is open for reading too: a folder that refuses the rename has
// its bytes written over the old file instead.
constexpr int newFileFlags = O_RDWR | O_CLOEXEC | O_NOCTTY;

// A file with no name in `folder`; none where the system or the file system
// makes no such file, or refuses one: the named file then says why.
UniqueFd createUnnamedFile(int folder, mode_t mode) {
#ifdef O_TMPFILE
    if (access("/proc/self/fd", F_OK) != 0) {
        return UniqueFd();
    }
    return UniqueFd(
        retryOnInterrupt([&] { return openat(folder, ".", O_TMPFILE | newFileFlags, mode); }));
#else
    (void)folder;
    (void)mode;
    return UniqueFd();
#endif
}

struct MadeFile {
    UniqueFd fd;
    std::string name;
    int error = 0;  // EACCES or EPERM when the folder takes no new file
};

// Made relative to the folder's descriptor, so that it lands in the very
// folder whose entry commit() replaces.
MadeFile createHiddenFile(int folder, std::string_view target, mode_t mode) {
    for (int attempt = 0; attempt < hiddenNameAttempts; ++attempt) {
        std::string name = hiddenName(target, attempt);
        const int fd = retryOnInterrupt([&] {
            return openat(folder, name.c_str(), O_CREAT | O_EXCL | O_NOFOLLOW | newFileFlags, mode);
        });
        if (fd >= 0) {
            return {UniqueFd(fd), std::move(name)};
        }
        if (errno == EACCES || errno == EPERM) {
            return {UniqueFd(), {}, errno};
        }
        if (errno != EEXIST) {
            raiseSystemError(errno, opening);
        }
    }
    raiseSystemError(EEXIST, opening);
}

// Best effort: the rename is done either way, only its durability is at stake.
void syncFolder(int folder) {
    const UniqueFd listing(openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (listing) {
        fsync(listing.get());
    }
}

// What a folder says when it lets the process make files but not put one over
// the target: the sticky bit, with the target another user's.
bool refusedByFolder(int error) {
    return error == EPERM || error == EACCES;
}

bool sameFile(const struct stat& a, const struct stat& b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// Every byte of the file, from the start.
std::string bytesOf(int fd) {
    struct stat status {};
    if (fstat(fd, &status) != 0) {
        raiseSystemError(errno, closing);
    }
    std::string bytes(static_cast<std::size_t>(status.st_size), '\0');
    std::size_t got = 0;
    while (got < bytes.size()) {
        const ssize_t count = retryOnInterrupt([&] {
            return pread(fd, bytes.data() + got, bytes.size() - got, static_cast<off_t>(got));
        });
        if (count < 0) {
            raiseSystemError(errno, closing);
        }
        if (count == 0) {
            break;
        }
        got += static_cast<std::size_t>(count);
    }
    bytes.resize(got);
    return bytes;
}

// The owner or group that the process may not give away. EINVAL: one that
// this user namespace cannot name.
bool notPermitted(int error) {
    return error == EPERM || error == EINVAL;
}

}  // namespace

std::unique_ptr<PosixReplacingFile> PosixReplacingFile::create(PosixWriteTarget& target,
                                                               HiddenFiles* hiddenFiles) {
    // A new file gets 0666 less the umask (or the folder's default ACL) from
    // the kernel itself. A replacement stays private until commit() gives it
    // the old file's mode.
    const mode_t mode = target.existing ? (S_IRUSR | S_IWUSR) : 0666;
    removeAbandonedFiles(target.folder.get(), target.name);
    std::unique_ptr<PosixReplacingFile> replacing;
    if (UniqueFd unnamed = createUnnamedFile(target.folder.get(), mode)) {
        replacing =
            std::make_unique<PosixReplacingFile>(std::move(unnamed), std::move(target.folder),
                                                 KeptName(), std::move(target.name), hiddenFiles);
    } else {
        // No signal between the file's making and its keeping.
        const RunSignalsBlocked blocked;
        MadeFile made = createHiddenFile(target.folder.get(), target.name, mode);
        if (!made.fd) {
            if (target.file) {
                return nullptr;
            }
            raiseSystemError(made.error, opening);
        }
        KeptName hidden(hiddenFiles, target.folder.get(), std::move(made.name));
        replacing = std::make_unique<PosixReplacingFile>(
            std::move(made.fd), std::move(target.folder), std::move(hidden), std::move(target.name),
            hiddenFiles);
    }
    markInUse(replacing->file_.get());
    replacing->replaced_ = std::move(target.file);
    return replacing;
}

PosixReplacingFile::PosixReplacingFile(UniqueFd file, UniqueFd folder, KeptName hidden,
                                       std::string targetName, HiddenFiles* hiddenFiles)
    : file_(std::move(file)),
      folder_(std::move(folder)),
      hidden_(std::move(hidden)),
      targetName_(std::move(targetName)),
      hiddenFiles_(hiddenFiles) {}

PosixReplacingFile::~PosixReplacingFile() {
    file_.reset();
    hidden_.remove();
}

// Once every byte is written: a write may clear the set-ID bits and file
// capabilities (security.capability). The ACL comes before the mode, which
// then gives the ACL's mask the old group bits: the old mask itself.
void PosixReplacingFile::takeAttributes() {
    struct stat replaced {};
    if (fstat(replaced_.get(), &replaced) != 0) {
        raiseSystemError(errno, closing);
    }
    if (fchown(file_.get(), replaced.st_uid, replaced.st_gid) != 0) {
        if (!notPermitted(errno)) {
            raiseSystemError(errno, closing);
        }
        // The group alone may still be ours to set.
        if (fchown(file_.get(), static_cast<uid_t>(-1), replaced.st_gid) != 0 &&
            !notPermitted(errno)) {
            raiseSystemError(errno, closing);
        }
    }
    copyExtendedAttributes(replaced_.get(), file_.get(), closing);
    // After fchown, which clears the set-user-ID and set-group-ID bits.
    if (fchmod(file_.get(), replaced.st_mode & 07777) != 0) {
        raiseSystemError(errno, closing);
    }
}

// Gives the unnamed file the entry `name` of the folder; false, with errno,
// if it cannot.
bool PosixReplacingFile::linkAs(const std::string& name) const {
    return linkat(AT_FDCWD, unnamedFilePath(file_.get()).c_str(), folder_.get(), name.c_str(),
                  AT_SYMLINK_FOLLOW) == 0;
}

// A whole file, given a hidden name only for the rename over the target;
// false, with errno, where the folder refuses it one and the old file may be
// written in place.
bool PosixReplacingFile::nameHidden() {
    // No signal between the name's making and its keeping.
    const RunSignalsBlocked blocked;
    for (int attempt = 0; attempt < hiddenNameAttempts; ++attempt) {
        std::string name = hiddenName(targetName_, attempt);
        if (linkAs(name)) {
            hidden_ = KeptName(hiddenFiles_, folder_.get(), std::move(name));
            return true;
        }
        if (replaced_ && refusedByFolder(errno)) {
            return false;
        }
        if (errno != EEXIST) {
            raiseSystemError(errno, Operation::ReplaceFile);
        }
    }
    raiseSystemError(EEXIST, Operation::ReplaceFile);
}

// The folder takes new files but keeps the process from putting one over the
// target (a sticky folder, the target another user's). The bytes go over the
// old ones through the descriptor opened and checked before a byte was
// written, never by the name again, and only while the name still leads to
// that file: a link or a file put in its place meanwhile is left alone.
void PosixReplacingFile::writeInPlace(int refusal) {
    hidden_.remove();
    struct stat entry {};
    struct stat replaced {};
    if (fstatat(folder_.get(), targetName_.c_str(), &entry, AT_SYMLINK_NOFOLLOW) != 0 ||
        fstat(replaced_.get(), &replaced) != 0 || !sameFile(entry, replaced)) {
        raiseSystemError(refusal, Operation::ReplaceFile);
    }
    const std::string bytes = bytesOf(file_.get());
    file_.reset();
    InPlaceFile inPlace(std::move(replaced_));
    inPlace.write(bytes);
    inPlace.commit();
}

void PosixReplacingFile::write(std::span<const char> bytes) {
    if (!file_) {
        throw RunError(ErrorNumber::BadFileNameOrNumber, Operation::WriteBlock);
    }
    writeBlock(file_.get(), bytes);
}

void PosixReplacingFile::commit() {
    if (!file_) {
        throw RunError(ErrorNumber::BadFileNameOrNumber, closing);
    }
    if (replaced_) {
        takeAttributes();
    }
    syncFile(file_.get());
    // A new target gets its name at once, never half-written; one that
    // appeared meanwhile is replaced as an old one is.
    const bool linked = !hidden_ && !replaced_ && linkAs(targetName_);
    if (!hidden_ && !linked) {
        if (!replaced_ && errno != EEXIST) {
            raiseSystemError(errno, Operation::ReplaceFile);
        }
        if (!nameHidden()) {
            writeInPlace(errno);
            return;
        }
    }
    if (hidden_) {
        const std::string& name = hidden_.name();
        if (renameat(folder_.get(), name.c_str(), folder_.get(), targetName_.c_str()) != 0) {
            if (!replaced_ || !refusedByFolder(errno)) {
                raiseSystemError(errno, Operation::ReplaceFile);
            }
            writeInPlace(errno);
            return;
        }
        hidden_.placed();
    }
    syncFolder(folder_.get());
    // Only once placed: closing gives up the lock that keeps other runs off
    // the file. After EINTR the descriptor is gone all the same, and fsync
    // has already stored the bytes.
    if (::close(file_.release()) != 0 && errno != EINTR) {
        raiseSystemError(errno, closing);
    }
}

}  // namespace bramwick
