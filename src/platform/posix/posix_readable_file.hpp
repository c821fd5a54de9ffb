#pragma once
// A file open for reading on a POSIX file descriptor.

#include <cstddef>
#include <span>
#include <utility>

#include "platform/file_system.hpp"
#include "platform/posix/unique_fd.hpp"

namespace bramwick {

class PosixReadableFile final : public ReadableFile {
  public:
    explicit PosixReadableFile(UniqueFd fd) : fd_(std::move(fd)) {}

    std::size_t read(std::span<char> buffer) override;
    void close() override;

  private:
    UniqueFd fd_;
};

}  // namespace bramwick
