#pragma once
// A file open for reading on a POSIX file descriptor.

#include <cstddef>
#include <cstdint>
#include <span>

#include "platform/file_system.hpp"
#include "platform/posix/unique_fd.hpp"

namespace bramwick {

class PosixReadableFile final : public ReadableFile {
  public:
    // Asks the descriptor once whether it is a regular file, and how long.
    explicit PosixReadableFile(UniqueFd fd);

    std::size_t read(std::span<char> buffer) override;
    void close() override;

    bool readsAtOffsets() const override { return readsAtOffsets_; }
    std::size_t readAt(std::span<char> buffer, std::uint64_t offset) override;
    std::uint64_t sizeWhenOpened() const override { return size_; }
    std::uint64_t currentSize() const override;

  private:
    UniqueFd fd_;
    bool readsAtOffsets_ = false;
    std::uint64_t size_ = 0;
};

}  // namespace bramwick
