#pragma once
// A log on a disk with a bad spot: reads deliver the bytes up to it, at most
// `chunk` at a time, and the read that would go past it fails, whatever each
// read asks for, however often it is made.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <utility>

#include "platform/run_error.hpp"
#include "support/disk_log.hpp"

namespace bramwick::testing {

class BadSpotLog final : public DiskLog {
  public:
    BadSpotLog(std::string log, std::size_t badSpot, std::size_t chunk)
        : log_(std::move(log)), badSpot_(badSpot), chunk_(chunk) {}

  private:
    std::uint64_t logSize() const override { return log_.size(); }
    // A read that starts past the bad spot is not troubled by it.
    std::size_t readAt(std::span<char> buffer, std::uint64_t offset) override {
        const std::size_t from = std::min<std::size_t>(offset, log_.size());
        if (from == badSpot_) {
            throw RunError(ErrorNumber::DeviceIoError, Operation::ReadBlock);
        }
        const std::size_t end = from < badSpot_ ? std::min(badSpot_, log_.size()) : log_.size();
        const std::size_t count = std::min({buffer.size(), end - from, chunk_});
        std::copy_n(log_.data() + from, count, buffer.data());
        return count;
    }

    std::string log_;
    std::size_t badSpot_;
    std::size_t chunk_;
};

}  // namespace bramwick::testing
