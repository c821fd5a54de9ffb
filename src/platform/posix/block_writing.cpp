/*
 * Stores bytes through a descriptor and makes them durable, raising system errors as a RunError. A
 * block may take several writes.
 */
#include "platform/posix/block_writing.hpp"

#include <unistd.h>

#include <cerrno>

#include "platform/posix/posix_error_mapping.hpp"
#include "platform/posix/retry_on_interrupt.hpp"
#include "platform/run_error.hpp"

namespace bramwick {

// If 3000 of 5000 bytes are stored, the next turn writes the remaining 2000. A count of 0 must
// raise, or the loop would not end.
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

void syncFile(int fd) {
    if (retryOnInterrupt([&] { return fsync(fd); }) != 0) {
        raiseSystemError(errno, Operation::CloseOutput);
    }
}

}  // namespace bramwick
