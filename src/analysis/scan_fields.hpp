#pragma once
// The one loop of the log scan, shared by the scan field by field and the
// scan of pieces: which fields get a mark and which names are counted.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string_view>

#include "analysis/download_tally.hpp"
#include "analysis/extract_file_name.hpp"
#include "analysis/part_tally.hpp"
#include "textio/byte_scan.hpp"
#include "textio/input_file.hpp"

namespace bramwick {

inline constexpr std::string_view downloadMarker = "Downloaded";

// Line feeds and no carriage return: lines that end in LF alone.
inline bool lineFeedsOnly(const char* bytes, std::size_t count) {
    return std::memchr(bytes, '\n', count) != nullptr && std::memchr(bytes, '\r', count) == nullptr;
}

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
