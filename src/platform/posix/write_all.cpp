/*
 * Pushes a buffer out through as many partial writes as the descriptor needs, sleeping in poll
 * while a non-blocking one is full.
 */
#include "platform/posix/write_all.hpp"

#include <poll.h>
#include <unistd.h>

#include <cerrno>

#include "platform/posix/retry_on_interrupt.hpp"

namespace bramwick {

void writeAll(int fd, const char* bytes, std::size_t length) {
    while (length > 0) {
        const ssize_t written = retryOnInterrupt([&] { return ::write(fd, bytes, length); });
        if (written > 0) {
            bytes += written;
            length -= static_cast<std::size_t>(written);
        } else if (written < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            pollfd ready{fd, POLLOUT, 0};
            ::poll(&ready, 1, -1);
        } else {
            // A write that returns 0 also ends here, where trying again could loop forever.
            return;
        }
    }
}

}  // namespace bramwick
