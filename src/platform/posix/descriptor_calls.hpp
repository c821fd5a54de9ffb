#pragma once
// Calls on a descriptor carried through to their end: made again when a
// signal interrupts them, and written on until every byte is out. The run's
// handlers (the refresh ticks above all) interrupt calls that would otherwise
// block, and most of those calls have nothing to do but be made again.

#include <cerrno>
#include <cstddef>
#include <span>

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

// Every byte to the descriptor, from ordinary code and from a signal handler
// alike: only write and poll, no allocation. Gives up quietly when the
// descriptor fails: nobody is left to tell that the console's output is gone.
void writeAll(int fd, const char* bytes, std::size_t length);

// A bulletin's bytes, as both ways of writing one (a new file, or the old one
// in place) store them: all at the descriptor's offset, or a RunError for
// WriteBlock (a write that stores nothing is "Disk full").
void writeBlock(int fd, std::span<const char> bytes);

// Makes the bytes durable, or raises a RunError for CloseOutput.
void syncFile(int fd);

}  // namespace bramwick
