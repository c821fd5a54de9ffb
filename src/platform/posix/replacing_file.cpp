#include "platform/posix/replacing_file.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <string_view>
#include <utility>

#include "platform/hidden_suffix.hpp"
#include "platform/posix/error_mapping.hpp"
#include "platform/run_error.hpp"

namespace bramwick {

namespace {

constexpr Operation opening = Operation::OpenForWriting;

// Room for the dot, the separating dot and the suffix within a name of 255 bytes.
constexpr std::size_t maxTargetPart = 200;

// ".<target>.XXXXXX": a name that begins with a dot is no DOS name, so no
// board lists it. O_EXCL makes the file ours.
std::string hiddenName(std::string_view target, int attempt) {
    const auto now = std::chrono::steady_clock::now().time_since_epoch().count();
    std::string name(".");
    name += target.substr(0, maxTargetPart);
    name += '.';
    name += hiddenSuffix(static_cast<std::uint64_t>(now) ^
                         (static_cast<std::uint64_t>(getpid()) << 32) ^
                         static_cast<std::uint64_t>(attempt));
    return name;
}

struct HiddenFile {
    UniqueFd fd;
    std::string name;
};

// Made relative to the folder's descriptor, so that it lands in the very
// folder whose entry commit() replaces.
HiddenFile createHiddenFile(int folder, std::string_view target, mode_t mode) {
    for (int attempt = 0; attempt < hiddenNameAttempts; ++attempt) {
        std::string name = hiddenName(target, attempt);
        int fd;
        do {
            fd = openat(folder, name.c_str(),
                        O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY | O_NOFOLLOW, mode);
        } while (fd < 0 && errno == EINTR);
        if (fd >= 0) {
            return {UniqueFd(fd), std::move(name)};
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

// The owner or group that the process may not give away. EINVAL: one that
// this user namespace cannot name.
bool notPermitted(int error) {
    return error == EPERM || error == EINVAL;
}

}  // namespace

std::unique_ptr<ReplacingFile> ReplacingFile::create(WriteTarget target, RunSignals* signals) {
    // A new file gets 0666 less the umask (or the folder's default ACL) from
    // the kernel itself. A replacement starts private and takes the old mode
    // once its owner is settled.
    const mode_t mode = target.existing ? (S_IRUSR | S_IWUSR) : 0666;
    std::unique_ptr<ReplacingFile> replacing;
    {
        // No signal between the file's making and its keeping.
        const RunSignalsBlocked blocked;
        HiddenFile hidden = createHiddenFile(target.folder.get(), target.name, mode);
        replacing = std::make_unique<ReplacingFile>(std::move(hidden.fd), std::move(target.folder),
                                                    std::move(hidden.name), std::move(target.name));
        if (signals != nullptr) {
            replacing->signals_ = signals;
            replacing->signalSlot_ =
                signals->keepHiddenFile(replacing->folder_.get(), replacing->fileName_);
        }
    }
    if (target.existing) {
        replacing->takeOwnerAndMode(*target.existing);
    }
    return replacing;
}

ReplacingFile::ReplacingFile(UniqueFd file, UniqueFd folder, std::string fileName,
                             std::string targetName)
    : file_(std::move(file)),
      folder_(std::move(folder)),
      fileName_(std::move(fileName)),
      targetName_(std::move(targetName)) {}

ReplacingFile::~ReplacingFile() {
    file_.reset();
    // Removed before it is forgotten: a signal in between removes nothing more.
    if (!placed_) {
        unlinkat(folder_.get(), fileName_.c_str(), 0);
    }
    forgetHiddenFile();
}

void ReplacingFile::forgetHiddenFile() {
    if (signals_ != nullptr) {
        signals_->forgetHiddenFile(signalSlot_);
        signals_ = nullptr;
    }
}

void ReplacingFile::takeOwnerAndMode(const struct stat& replaced) {
    if (fchown(file_.get(), replaced.st_uid, replaced.st_gid) != 0) {
        if (!notPermitted(errno)) {
            raiseSystemError(errno, opening);
        }
        // The group alone may still be ours to set.
        if (fchown(file_.get(), static_cast<uid_t>(-1), replaced.st_gid) != 0 &&
            !notPermitted(errno)) {
            raiseSystemError(errno, opening);
        }
    }
    // After fchown, which clears the set-user-ID and set-group-ID bits.
    if (fchmod(file_.get(), replaced.st_mode & 07777) != 0) {
        raiseSystemError(errno, opening);
    }
}

void ReplacingFile::write(std::span<const char> bytes) {
    constexpr Operation writing = Operation::WriteBlock;
    if (!file_) {
        throw RunError(ErrorNumber::BadFileNameOrNumber, writing);
    }
    while (!bytes.empty()) {
        const ssize_t count = ::write(file_.get(), bytes.data(), bytes.size());
        if (count < 0) {
            if (errno == EINTR) {
                continue;
            }
            raiseSystemError(errno, writing);
        }
        if (count == 0) {
            throw RunError(ErrorNumber::DiskFull, writing);
        }
        bytes = bytes.subspan(static_cast<std::size_t>(count));
    }
}

void ReplacingFile::commit() {
    constexpr Operation closing = Operation::CloseOutput;
    if (!file_) {
        throw RunError(ErrorNumber::BadFileNameOrNumber, closing);
    }
    while (fsync(file_.get()) != 0) {
        if (errno != EINTR) {
            raiseSystemError(errno, closing);
        }
    }
    // After EINTR the descriptor is gone all the same, and fsync has already
    // stored the bytes.
    if (::close(file_.release()) != 0 && errno != EINTR) {
        raiseSystemError(errno, closing);
    }
    if (renameat(folder_.get(), fileName_.c_str(), folder_.get(), targetName_.c_str()) != 0) {
        raiseSystemError(errno, Operation::ReplaceFile);
    }
    placed_ = true;
    forgetHiddenFile();
    syncFolder(folder_.get());
}

}  // namespace bramwick
