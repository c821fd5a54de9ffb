#pragma once
// Storing a bulletin's bytes through a descriptor, as both ways of writing a
// bulletin (a new file, or the old one in place) do it.

#include <span>

namespace bramwick {

// Stores all the bytes at the descriptor's offset, or raises a RunError for
// WriteBlock (a write that stores nothing is "Disk full").
void writeBlock(int fd, std::span<const char> bytes);

// Makes the bytes durable, or raises a RunError for CloseOutput.
void syncFile(int fd);

}  // namespace bramwick
