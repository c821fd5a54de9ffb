#pragma once
// Writing every byte to a descriptor, from ordinary code and from a signal
// handler alike: only write and poll, no allocation.

#include <cstddef>

namespace bramwick {

// Gives up quietly when the descriptor fails: nobody is left to tell that
// the console's output is gone.
void writeAll(int fd, const char* bytes, std::size_t length);

}  // namespace bramwick
