#pragma once
// One file served from memory at any path, read as a disk file is read but
// without the system calls, so that a benchmark times only the reader.

#include <algorithm>
#include <cstring>
#include <memory>
#include <stdexcept>
#include <string_view>

#include "platform/file_system.hpp"

namespace bramwick::bench {

class MemoryFileSystem final : public FileSystem {
  public:
    explicit MemoryFileSystem(std::string_view bytes) : bytes_(bytes) {}

    std::unique_ptr<ReadableFile> openForReading(std::string_view) override {
        return std::make_unique<Reader>(bytes_);
    }

    std::unique_ptr<WritableFile> openForWriting(std::string_view) override {
        throw std::logic_error("a benchmark writes no file");
    }

  private:
    class Reader final : public ReadableFile {
      public:
        explicit Reader(std::string_view bytes) : rest_(bytes) {}

        std::size_t read(std::span<char> buffer) override {
            const std::size_t count = std::min(buffer.size(), rest_.size());
            std::memcpy(buffer.data(), rest_.data(), count);
            rest_.remove_prefix(count);
            return count;
        }

        void close() override {}

      private:
        std::string_view rest_;
    };

    std::string_view bytes_;
};

}  // namespace bramwick::bench
