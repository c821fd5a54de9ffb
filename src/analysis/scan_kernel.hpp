#pragma once
// The kernel of the log scan: blocks of the log already in memory, each
// field that holds the marker given a mark and its name counted. It knows
// fields and downloads, not files: its caller reads the blocks.
//
// Each block gets one pass that marks its events (textio/byte_scan): where
// the marker may begin, and the bytes that change how fields are read. The
// fields between events cost nothing. A field with a marker candidate is
// read where it lies; an event of the other kind sends its field to the
// field kernel, whose exact rules go on until a field ends at a line end.

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <utility>
#include <vector>

#include "analysis/download_sink.hpp"
#include "analysis/scan_options.hpp"
#include "textio/block_events.hpp"
#include "textio/field_kernel.hpp"

namespace bramwick {

inline constexpr std::string_view downloadMarker = "Downloaded";

class ScanKernel {
  public:
    enum class Stop : std::uint8_t {
        NeedsBytes,  // the block is used up; the text goes on after it
        End,         // the text has ended: at the end of the bytes, or at a Ctrl-Z
    };

    // For blocks of up to `blockSize` bytes, each marked by a pass not wider
    // than `widestPass`. Raises std::bad_alloc without the memory for them
    // and for the longest field.
    explicit ScanKernel(std::size_t blockSize,
                        BlockEvents::Width widestPass = BlockEvents::Width::Avx512);

    // Scans bytes[0, length), followed by scanPadding readable bytes: the
    // log from `offset` on, right after the bytes scanned before. A Ctrl-Z
    // ends the text, and so does the end of the block with `textEnds`. The
    // names of the downloads go to `sink`.
    Stop scan(const char* bytes, std::size_t length, std::uint64_t offset, bool textEnds,
              DownloadSink& sink);

    // Forgets the field under way and the marks: the next block begins
    // between fields.
    void restart() {
        fields_.restart();
        exact_ = false;
        entries_ = {};
        names_.clear();
    }

    // The download entries met since the last take: their marks, and how
    // many gave no name.
    EntryCounts takeEntries() { return std::exchange(entries_, {}); }

    // After Stop::NeedsBytes: a field goes on past the bytes scanned, and
    // began at this offset.
    bool inField() const { return fields_.inField(); }
    std::uint64_t fieldStart() const { return fieldStart_; }

  private:
    enum class Exactly : std::uint8_t { LineStart, NeedsBytes, End };

    bool changesReading(std::size_t at, bool quotes) const;
    bool collectedAsIs(std::size_t from, std::size_t quote) const;
    bool passOverQuotedInPlace(std::size_t quote, std::size_t& at) const;
    std::size_t fieldStartBefore(std::size_t from, std::size_t at) const;
    void keepDownload(std::size_t first, std::size_t end);
    bool readDownloadInPlace(std::size_t candidate, std::size_t& at);
    bool readInPlace(std::size_t candidate, std::size_t& at);
    Exactly readExactly(std::size_t& at, DownloadSink& sink);
    void count(std::string_view value, DownloadSink& sink);
    void countNames(DownloadSink& sink);

    BlockEvents events_;
    // The block's events, and its commas and CRs.
    std::vector<std::uint64_t> words_;
    std::vector<std::uint64_t> ends_;
    FieldKernel fields_;
    // The block being scanned.
    const char* bytes_ = nullptr;
    std::size_t length_ = 0;
    std::uint64_t offset_ = 0;
    bool textEnds_ = false;
    // The exact rules go on from the last block, up to a line start.
    bool exact_ = false;
    EntryCounts entries_;
    std::uint64_t fieldStart_ = 0;
    // The names of the block's downloads, counted when it is done.
    std::vector<std::string_view> names_;
};

}  // namespace bramwick
