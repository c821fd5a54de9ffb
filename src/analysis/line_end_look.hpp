#pragma once
// The look at a log's first bytes that tells lines ending in LF alone.

#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "textio/byte_scan.hpp"

namespace bramwick {

// Lines that end in LF alone, told from the text in the first 64 KiB of the
// log (up to a Ctrl-Z, or the end when it is shorter), however it is read and
// in whatever order: line feeds, and not one CR LF.
class LineEndLook {
  public:
    static constexpr std::uint64_t lookedAt = 64 * 1024;

    // Bytes of the log from `offset` on, as read: those past the first
    // lookedAt, or past a Ctrl-Z, are not looked at. A look sees its bytes in
    // order; a CR LF is not cut between two looks, which begin at line ends.
    void see(std::uint64_t offset, const char* bytes, std::size_t count) {
        if (textEnded_ || offset >= lookedAt) {
            return;
        }
        count = static_cast<std::size_t>(std::min<std::uint64_t>(count, lookedAt - offset));
        if (const std::size_t ctrlZ = findByte(bytes, 0, count, 0x1A); ctrlZ < count) {
            count = ctrlZ;
            textEnded_ = true;
        }
        // Once a CR LF is seen, nothing more is to be learnt.
        const std::size_t first = crLf_ ? count : findByte(bytes, 0, count, '\n');
        if (first < count) {
            lineFeed_ = true;
            crLf_ = (first > 0 ? bytes[first - 1] == '\r' : offset == next_ && lastWasCr_) ||
                    findCrLf(bytes, first + 1, count) < count;
        }
        if (count > 0) {
            lastWasCr_ = bytes[count - 1] == '\r';
        }
        next_ = offset + count;
    }
    // What a look at other bytes of the same log saw.
    void add(const LineEndLook& other) {
        lineFeed_ = lineFeed_ || other.lineFeed_;
        crLf_ = crLf_ || other.crLf_;
        textEnded_ = textEnded_ || other.textEnded_;
    }
    bool lineFeedsOnly() const { return lineFeed_ && !crLf_; }

  private:
    bool lineFeed_ = false;
    bool crLf_ = false;
    bool textEnded_ = false;
    bool lastWasCr_ = false;  // the byte before next_
    std::uint64_t next_ = 0;
};

}  // namespace bramwick
