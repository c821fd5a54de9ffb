#pragma once
// Bytes already in memory read as a file, followed by the rest of another
// file (or by nothing): how a scan goes on one field at a time from bytes it
// has read ahead.

#include <cstddef>
#include <future>
#include <span>
#include <vector>

#include "platform/file_system.hpp"

namespace bramwick {

class ChainedFile : public ReadableFile {
  public:
    // The parts are read in order, then `rest` (which stays open: its owner
    // closes it); no `rest` ends the file after the parts. Neither is owned.
    ChainedFile(std::vector<std::span<const char>> parts, ReadableFile* rest)
        : parts_(std::move(parts)), rest_(rest) {}

    std::size_t read(std::span<char> buffer) override;
    void close() override {}

  private:
    std::vector<std::span<const char>> parts_;
    std::size_t part_ = 0;
    ReadableFile* rest_;
};

// A read that failed ahead of its time: the failure is raised when the bytes
// before it have been taken, as a read made then would have raised it.
class FailedRead : public ReadableFile {
  public:
    explicit FailedRead(std::future<void> failure) : failure_(std::move(failure)) {}

    std::size_t read(std::span<char> buffer) override;
    void close() override {}

  private:
    std::future<void> failure_;
};

}  // namespace bramwick
