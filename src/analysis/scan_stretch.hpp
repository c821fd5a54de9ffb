#pragma once
// A stretch of the log read in blocks, each scanned by the kernel while it is
// in the cache: from start to end as a pipe is read, or at offsets up to a
// limit, as the scan field by field and the pieces read it.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <optional>
#include <span>

#include "analysis/download_sink.hpp"
#include "analysis/scan_kernel.hpp"
#include "platform/file_system.hpp"
#include "platform/run_error.hpp"
#include "textio/byte_scan.hpp"

namespace bramwick {

inline constexpr std::uint64_t noLimit = std::numeric_limits<std::uint64_t>::max();

// A log found `size` bytes long (its end met there, or its size asked
// again) that is shorter than when it was opened has been cut short under the
// scan, by a rotation or a truncation: what was read of it is no log that
// ever was, and the scan fails rather than count it.
inline void checkNotShrunk(const ReadableFile& log, std::uint64_t size) {
    if (size < log.sizeWhenOpened()) {
        throw RunError(ErrorNumber::DeviceIoError, Operation::ReadBlock,
                       FailureCause::ShrankWhileRead);
    }
}

// Where a stretch's scan stopped.
struct StretchResult {
    bool textEnded = false;  // at the end of the log, or at a Ctrl-Z
    std::uint64_t end = 0;   // the offset just past the bytes scanned
};

// Scans the log from `from` (a field start; none: from where a read() stands,
// counted as offset 0) until the text ends or, at offsets, up to `limit`. The
// blocks are read into `block`, which holds scanPadding bytes past the
// largest read; the names go to `sink`, and `betweenBlocks()` runs before
// each read.
template <typename BetweenBlocks>
StretchResult scanStretch(ReadableFile& log, std::optional<std::uint64_t> from, std::uint64_t limit,
                          std::span<char> block, ScanKernel& kernel, DownloadSink& sink,
                          BetweenBlocks&& betweenBlocks) {
    const std::size_t blockSize = block.size() - scanPadding;
    for (std::uint64_t offset = from.value_or(0);;) {
        if (offset >= limit) {
            return {.textEnded = false, .end = offset};
        }
        betweenBlocks();
        const std::span<char> room = block.first(
            static_cast<std::size_t>(std::min<std::uint64_t>(blockSize, limit - offset)));
        const std::size_t count = from ? log.readAt(room, offset) : log.read(room);
        if (count == 0) {
            checkNotShrunk(log, offset);
        }
        const ScanKernel::Stop stop = kernel.scan(block.data(), count, offset, count == 0, sink);
        offset += count;
        if (stop == ScanKernel::Stop::End) {
            return {.textEnded = true, .end = offset};
        }
    }
}

}  // namespace bramwick
