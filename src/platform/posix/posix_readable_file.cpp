#include "platform/posix/posix_readable_file.hpp"

#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include <cerrno>
#include <limits>
#include <utility>

#include "platform/posix/descriptor_calls.hpp"
#include "platform/posix/posix_error_mapping.hpp"

namespace bramwick {

namespace {

// What read() and pread() returned, a failure raised for the block read.
std::size_t bytesRead(ssize_t count) {
    if (count < 0) {
        raiseSystemError(errno, Operation::ReadBlock);
    }
    return static_cast<std::size_t>(count);
}

}  // namespace

PosixReadableFile::PosixReadableFile(UniqueFd fd) : fd_(std::move(fd)) {
    // A pipe, a terminal or a device gives its bytes once, as they come: only
    // a regular file keeps them where they are.
    struct stat status {};
    if (fstat(fd_.get(), &status) == 0 && S_ISREG(status.st_mode)) {
        readsAtOffsets_ = true;
        size_ = static_cast<std::uint64_t>(status.st_size);
    }
}

std::size_t PosixReadableFile::read(std::span<char> buffer) {
    return bytesRead(
        retryOnInterrupt([&] { return ::read(fd_.get(), buffer.data(), buffer.size()); }));
}

std::size_t PosixReadableFile::readAt(std::span<char> buffer, std::uint64_t offset) {
    // Beyond what off_t can name lies beyond the end of any file.
    if (offset > static_cast<std::uint64_t>(std::numeric_limits<off_t>::max())) {
        return 0;
    }
    const auto at = static_cast<off_t>(offset);
    return bytesRead(
        retryOnInterrupt([&] { return ::pread(fd_.get(), buffer.data(), buffer.size(), at); }));
}

std::uint64_t PosixReadableFile::currentSize() const {
    struct stat status {};
    if (fstat(fd_.get(), &status) != 0) {
        raiseSystemError(errno, Operation::ReadBlock);
    }
    return static_cast<std::uint64_t>(status.st_size);
}

void PosixReadableFile::close() {
    const int fd = fd_.release();
    if (fd < 0) {
        return;
    }
    // After EINTR the descriptor is gone all the same; nothing was lost on a
    // file that was only read.
    if (::close(fd) != 0 && errno != EINTR) {
        raiseSystemError(errno, Operation::CloseInput);
    }
}

}  // namespace bramwick
