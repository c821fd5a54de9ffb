#pragma once
// The one loop of the log scan, shared by the scan field by field and the
// scan of pieces: which fields get a mark and which names are counted.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

#include "analysis/download_tally.hpp"
#include "analysis/extract_file_name.hpp"
#include "analysis/part_tally.hpp"
#include "textio/byte_scan.hpp"
#include "textio/input_file.hpp"

namespace bramwick {

inline constexpr std::string_view downloadMarker = "Downloaded";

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

// Reads the fields of `input` to its end, counting into `tally` and calling
// `counted` after each name. When the bytes are not the end of the log
// (`LogEnds` false) a field that meets their end, unless that is a Ctrl-Z,
// may go on past it: its offset comes back, and neither it nor the fields
// after it are counted.
template <bool LogEnds, typename Mark, typename Counted>
std::optional<std::uint64_t> scanFields(InputFile& input, PartTally& tally, Mark&& mark,
                                        Counted&& counted) {
    for (;;) {
        input.passOverEmptyFields();
        if (input.atEndOfFile()) {
            break;
        }
        [[maybe_unused]] const std::uint64_t start = input.offset();
        const std::optional<std::string_view> field = input.next();
        if constexpr (!LogEnds) {
            if (input.endMet() && !input.endsAtCtrlZ()) {
                return start;
            }
        }
        if (!field ||
            findMarker(field->data(), 0, field->size(), downloadMarker) == field->size()) {
            continue;
        }
        mark();
        if (const std::optional<std::string_view> name = extractFileName(*field)) {
            tally.recordDownload(*name);
            counted();
        }
    }
    return std::nullopt;
}

// Adds a part of the log, all of its shards, to the whole.
inline void addPart(DownloadTally& tally, const PartTally& part, std::uint64_t partNumber) {
    for (std::size_t shard = 0; shard < DownloadTally::shardCount; ++shard) {
        tally.addShard(part, shard, partNumber);
    }
}

}  // namespace bramwick
