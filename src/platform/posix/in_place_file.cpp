#include "platform/posix/in_place_file.hpp"

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/posix/descriptor_calls.hpp"
#include "platform/posix/posix_error_mapping.hpp"
#include "platform/posix/run_signals.hpp"
#include "platform/run_error.hpp"

namespace bramwick {

namespace {

constexpr Operation writing = Operation::WriteBlock;

// A write past the file-size limit would stop there, over old bytes, whether
// or not the file grows: the limit is asked first.
void checkSizeLimit(off_t length) {
    rlimit limit{};
    if (getrlimit(RLIMIT_FSIZE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY &&
        static_cast<rlim_t>(length) > limit.rlim_cur) {
        raiseSystemError(EFBIG, writing);
    }
}

// 0, or the error of reserving the blocks of the first `length` bytes. On
// Linux the file keeps its length, so that a run killed before the write
// leaves it as it was; and glibc's posix_fallocate, where the file system has
// no fallocate, writes zeros itself: past the old end, and not at all through
// a descriptor it cannot read from (EBADF).
int allocate(int fd, off_t length) {
#ifdef __linux__
    return retryOnInterrupt([&] { return fallocate(fd, FALLOC_FL_KEEP_SIZE, 0, length); }) == 0
               ? 0
               : errno;
#else
    int error = 0;
    while ((error = posix_fallocate(fd, 0, length)) == EINTR) {
    }
    return error;
#endif
}

// The file system reserves nothing (EINVAL is POSIX's word for that).
bool unsupported(int error) {
    return error == EOPNOTSUPP || error == ENOTSUP || error == ENOSYS || error == EINVAL;
}

// 0, or the error of a write that stored less than all of `bytes` at `offset`.
int writeAt(int fd, std::span<const char> bytes, off_t offset) {
    while (!bytes.empty()) {
        const ssize_t count =
            retryOnInterrupt([&] { return pwrite(fd, bytes.data(), bytes.size(), offset); });
        if (count <= 0) {
            return count < 0 ? errno : ENOSPC;
        }
        bytes = bytes.subspan(static_cast<std::size_t>(count));
        offset += count;
    }
    return 0;
}

off_t lengthOf(int fd) {
    struct stat status {};
    if (fstat(fd, &status) != 0) {
        raiseSystemError(errno, writing);
    }
    return status.st_size;
}

// Gives up the room that was had (blocks reserved in part, bytes written past
// the old ones), so the file is as it was. The error that came first is the
// one to report.
[[noreturn]] void refuse(int fd, off_t oldLength, int error) {
    [[maybe_unused]] const int cut = ftruncate(fd, oldLength);
    raiseSystemError(error, writing);
}

// Room for `bytes` from the start, made sure of before an old byte is
// touched; gives the bytes still to write from the start. Where the file
// system reserves nothing, those beyond the old length are written first,
// past the old ones: over the old ones the rest takes no new room.
std::span<const char> reserveRoom(int fd, std::span<const char> bytes, off_t oldLength) {
    const auto length = static_cast<off_t>(bytes.size());
    checkSizeLimit(length);
    if (length == 0) {
        return bytes;
    }
    if (const int error = allocate(fd, length); !unsupported(error)) {
        if (error != 0) {
            refuse(fd, oldLength, error);
        }
        return bytes;
    }
    if (length <= oldLength) {
        return bytes;
    }
    const auto kept = static_cast<std::size_t>(oldLength);
    if (const int error = writeAt(fd, bytes.subspan(kept), oldLength); error != 0) {
        refuse(fd, oldLength, error);
    }
    return bytes.first(kept);
}

}  // namespace

void InPlaceFile::write(std::span<const char> bytes) {
    if (!file_) {
        throw RunError(ErrorNumber::BadFileNameOrNumber, Operation::WriteBlock);
    }
    bytes_.append(bytes.data(), bytes.size());
}

void InPlaceFile::commit() {
    if (!file_) {
        throw RunError(ErrorNumber::BadFileNameOrNumber, Operation::CloseOutput);
    }
    {
        // The old bytes go only once the new ones are all at hand and have
        // their room, and a signal that ends the run waits for the new ones
        // to be written.
        const RunSignalsBlocked blocked;
        const off_t oldLength = lengthOf(file_.get());
        writeBlock(file_.get(), reserveRoom(file_.get(), bytes_, oldLength));
        if (static_cast<off_t>(bytes_.size()) < oldLength &&
            ftruncate(file_.get(), static_cast<off_t>(bytes_.size())) != 0) {
            raiseSystemError(errno, writing);
        }
    }
    syncFile(file_.get());
    file_.reset();
}

}  // namespace bramwick
