#include "platform/posix/posix_readable_file.hpp"

#include <unistd.h>

#include <cerrno>

#include "platform/posix/error_mapping.hpp"
#include "platform/posix/retry_on_interrupt.hpp"

namespace bramwick {

std::size_t PosixReadableFile::read(std::span<char> buffer) {
    const ssize_t count =
        retryOnInterrupt([&] { return ::read(fd_.get(), buffer.data(), buffer.size()); });
    if (count < 0) {
        raiseSystemError(errno, Operation::ReadBlock);
    }
    return static_cast<std::size_t>(count);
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
