/*
 * Writes to descriptors in two manners. writeAll waits for a descriptor that is not ready and
 * drops the rest on other failures, without telling the caller. writeBlock and syncFile raise a
 * RunError instead.
 */
#include "platform/posix/descriptor_calls.hpp"

#include <poll.h>
#include <unistd.h>

#include "platform/posix/posix_error_mapping.hpp"
#include "platform/run_error.hpp"

namespace bramwick {

void writeAll(int fd, const char* bytes, std::size_t length) {
    while (length > 0) {
        const ssize_t written = retryOnInterrupt([&] { return ::write(fd, bytes, length); });
        if (written > 0) {
            bytes += written;
            length -= static_cast<std::size_t>(written);
        } else if (written < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            // A non-blocking descriptor is full for now: poll waits without a time limit until it
            // may take more, instead of spinning.
            pollfd ready{fd, POLLOUT, 0};
            ::poll(&ready, 1, -1);
        } else {
            return;
        }
    }
}

// Unlike writeAll, this does not wait on EAGAIN: any negative count raises.
void writeBlock(int fd, std::span<const char> bytes) {
    constexpr Operation writing = Operation::WriteBlock;
    while (!bytes.empty()) {
        const ssize_t count =
            retryOnInterrupt([&] { return ::write(fd, bytes.data(), bytes.size()); });
        if (count < 0) {
            raiseSystemError(errno, writing);
        }
        if (count == 0) {
            throw RunError(ErrorNumber::DiskFull, writing);
        }
        bytes = bytes.subspan(static_cast<std::size_t>(count));
    }
}

// A failed sync is reported under CloseOutput, not WriteBlock.
void syncFile(int fd) {
    if (retryOnInterrupt([&] { return fsync(fd); }) != 0) {
        raiseSystemError(errno, Operation::CloseOutput);
    }
}

}  // namespace bramwick
