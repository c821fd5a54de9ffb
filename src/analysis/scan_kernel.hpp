#pragma once
// The kernel of the log scan: blocks of the log already in memory, each
// field that holds the marker given a mark and its name counted. It knows
// fields and downloads, not files: its caller reads the blocks.
//
// Each block gets one pass (textio/block_events) that lists where the marker
// may begin and marks the bytes that change how fields are read. The fields
// between candidates cost nothing. A candidate's field is read where it
// lies while no such byte comes before its end; one that does sends its
// field to the field kernel, whose exact rules go on until a field ends at a
// line end.

#include <cstddef>
#include <cstdint>
#include <memory>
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

    // Where the scan of a block stands when it leaves its fast way: where a
    // field begins, and where the next name of the block goes (the names
    // are counted together when it is done, or before a name that lies
    // apart from it).
    struct Place {
        std::size_t at;
        std::string_view* names;
    };
    // What passing over a double quote left: where a field begins, and the
    // next rule; none passed over, 0.
    struct Passed {
        std::size_t at;
        std::size_t rule;
    };

    // Room for values that a block writes before it reads them, never
    // filled in beforehand: the memory that a short block does not reach is
    // never touched.
    template <class Value>
    class Room {
      public:
        explicit Room(std::size_t size)
            : values_(std::allocator<Value>().allocate(size), Free{size}) {}
        Value* get() const { return values_.get(); }

      private:
        struct Free {
            std::size_t size;
            void operator()(Value* values) const {
                std::allocator<Value>().deallocate(values, size);
            }
        };
        std::unique_ptr<Value, Free> values_;
    };

    std::size_t fieldStartBefore(std::size_t from, std::size_t at) const;
    bool collectedAsIs(std::size_t from, std::size_t quote) const;
    bool passOverQuotedInPlace(std::size_t quote, std::size_t candidate, std::size_t& at) const;
    Passed passOverRule(std::size_t quote, std::size_t candidate, std::size_t at);
    bool readDownloadInPlace(std::size_t candidate, std::size_t rule, std::size_t& at,
                             std::string_view*& names);
    Place readInPlace(std::size_t candidate, std::size_t rule, Place place);
    std::string_view* keep(std::string_view value, std::string_view* names);
    Exactly readFields(Place& place, DownloadSink& sink);
    Exactly readExactly(Place& place, DownloadSink& sink);
    std::string_view* count(std::string_view value, std::string_view* names, DownloadSink& sink);
    std::string_view* countNames(std::string_view* names, DownloadSink& sink);

    BlockEvents events_;
    // The block's rules, its commas and CRs, and its candidates.
    std::vector<std::uint64_t> rules_;
    std::vector<std::uint64_t> ends_;
    Room<std::uint32_t> candidates_;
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
    // The end of the field whose double quotes were found to be collected
    // as any byte: the others before it are too, without a look back.
    std::size_t asIsUntil_ = 0;
    // The names of a block's downloads, written as they come.
    Room<std::string_view> names_;
};

}  // namespace bramwick
