#pragma once
// One file on a disk that a test shapes, opened at any path: what each read
// gives, from start to end or at an offset, is the test's readAt().

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string_view>

#include "platform/file_system.hpp"

namespace bramwick::testing {

class DiskLog : public FileSystem {
  public:
    std::unique_ptr<ReadableFile> openForReading(std::string_view /*dosPath*/) override {
        return std::make_unique<Reader>(*this);
    }
    std::unique_ptr<WritableFile> openForWriting(std::string_view /*dosPath*/) override {
        return nullptr;
    }

  protected:
    // From any thread.
    virtual std::size_t readAt(std::span<char> buffer, std::uint64_t offset) = 0;
    // The log's length now: a reader takes it as its size when opened.
    virtual std::uint64_t logSize() const = 0;

  private:
    class Reader final : public ReadableFile {
      public:
        explicit Reader(DiskLog& disk) : disk_(disk), size_(disk.logSize()) {}
        std::size_t read(std::span<char> buffer) override {
            const std::size_t count = disk_.readAt(buffer, position_);
            position_ += count;
            return count;
        }
        bool readsAtOffsets() const override { return true; }
        std::size_t readAt(std::span<char> buffer, std::uint64_t offset) override {
            return disk_.readAt(buffer, offset);
        }
        std::uint64_t sizeWhenOpened() const override { return size_; }
        std::uint64_t currentSize() const override { return disk_.logSize(); }
        void close() override {}

      private:
        DiskLog& disk_;
        std::uint64_t size_;
        std::uint64_t position_ = 0;
    };
};

}  // namespace bramwick::testing
