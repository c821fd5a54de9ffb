#pragma once
// The marks of a scan, counted.

#include <cstdint>

#include "analysis/scan_options.hpp"

namespace bramwick::testing {

class CountedMarks final : public ScanProgress {
  public:
    void mark(std::uint64_t count) override { marks_ += count; }
    void showMarks() override {}

    std::uint64_t marks() const { return marks_; }

  private:
    std::uint64_t marks_ = 0;
};

}  // namespace bramwick::testing
