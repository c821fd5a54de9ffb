#pragma once
// A file open for reading on a Windows file handle.

#include <cstddef>
#include <span>
#include <utility>

#include "platform/file_system.hpp"
#include "platform/windows/unique_handle.hpp"

namespace bramwick {

class WindowsReadableFile final : public ReadableFile {
  public:
    explicit WindowsReadableFile(UniqueHandle file) : file_(std::move(file)) {}

    std::size_t read(std::span<char> buffer) override;
    void close() override;

  private:
    UniqueHandle file_;
};

}  // namespace bramwick
