#pragma once
// The kernel of the log scan: blocks of the log already in memory, each
// field that holds the marker given a mark and its name counted. It knows
// fields and downloads, not files: its caller reads the blocks.

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <utility>

#include "analysis/part_tally.hpp"
#include "textio/field_kernel.hpp"

namespace bramwick {

inline constexpr std::string_view downloadMarker = "Downloaded";

class ScanKernel {
  public:
    enum class Stop : std::uint8_t {
        NeedsBytes,  // the block is used up; the text goes on after it
        End,         // the text has ended: at the end of the bytes, or at a Ctrl-Z
    };

    // Raises std::bad_alloc without room for the longest field.
    ScanKernel() = default;

    // Scans bytes[0, length), followed by scanPadding readable bytes: the
    // log from `offset` on, right after the bytes scanned before. A Ctrl-Z
    // ends the text, and so does the end of the block with `textEnds`.
    Stop scan(const char* bytes, std::size_t length, std::uint64_t offset, bool textEnds,
              PartTally& tally);

    // Forgets the field under way and the marks: the next block begins
    // between fields.
    void restart() {
        fields_.restart();
        marks_ = 0;
    }

    // The marks given since the last take.
    std::uint64_t takeMarks() { return std::exchange(marks_, 0); }

    // After Stop::NeedsBytes: a field goes on past the bytes scanned, and
    // began at this offset.
    bool inField() const { return fields_.inField(); }
    std::uint64_t fieldStart() const { return fieldStart_; }

  private:
    void count(PartTally& tally);

    FieldKernel fields_;
    std::uint64_t marks_ = 0;
    std::uint64_t fieldStart_ = 0;
};

}  // namespace bramwick
