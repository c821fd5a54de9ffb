#pragma once
// A system call made again for as long as a signal interrupts it. The run's
// handlers (the refresh ticks above all) interrupt calls that would otherwise
// block, and most of those calls have nothing to do but be made again.

#include <cerrno>

namespace bramwick {

// Calls `call` until it returns anything but a failure with EINTR, and gives
// back what the last call returned; after a failure errno is still its own.
// Safe in a signal handler: it allocates nothing.
template <typename Call>
auto retryOnInterrupt(Call&& call) {
    for (;;) {
        const auto result = call();
        if (result >= 0 || errno != EINTR) {
            return result;
        }
    }
}

}  // namespace bramwick
