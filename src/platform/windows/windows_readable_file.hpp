#pragma once
// A file open for reading on a Windows file handle.

#include <cstddef>
#include <cstdint>
#include <span>

#include "platform/file_system.hpp"
#include "platform/windows/unique_handle.hpp"

namespace bramwick {

class WindowsReadableFile final : public ReadableFile {
  public:
    // Asks the handle once whether it is a file on a disk, and how long.
    explicit WindowsReadableFile(UniqueHandle file);

    std::size_t read(std::span<char> buffer) override;
    void close() override;

    bool readsAtOffsets() const override { return readsAtOffsets_; }
    std::size_t readAt(std::span<char> buffer, std::uint64_t offset) override;
    std::uint64_t sizeWhenOpened() const override { return size_; }
    std::uint64_t currentSize() const override;

  private:
    UniqueHandle file_;
    bool readsAtOffsets_ = false;
    std::uint64_t size_ = 0;
};

}  // namespace bramwick
