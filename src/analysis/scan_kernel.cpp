#include "analysis/scan_kernel.hpp"

#include <cstring>
#include <functional>
#include <optional>
#include <span>

#include "analysis/extract_file_name.hpp"

namespace bramwick {

namespace {

constexpr char ctrlZ = 0x1A;

bool isBlank(char byte) {
    return byte == ' ' || byte == '\t';
}

}  // namespace

// A download field takes more bytes than the marker, and a separator.
ScanKernel::ScanKernel(std::size_t blockSize, BlockEvents::Width widestPass)
    : events_(downloadMarker, widestPass),
      words_(markWordsFor(blockSize)),
      ends_(markWordsFor(blockSize)) {
    names_.reserve(blockSize / (downloadMarker.size() + 1) + 1);
}

// A field that holds the marker gets its mark before its name is taken out.
// The names in the block are counted together when it is done; one kept
// apart from it (a field that crossed blocks, or lost bytes) at once, after
// those before it.
void ScanKernel::count(std::string_view value, DownloadSink& sink) {
    ++entries_.downloads;
    const std::optional<std::string_view> name = extractFileName(value);
    if (!name) {
        ++entries_.withoutName;
        return;
    }
    // (std::less: the name may lie in the carry, apart from the block.)
    const std::less<> before;
    if (!before(name->data(), bytes_) && before(name->data(), bytes_ + length_)) {
        names_.push_back(*name);
    } else {
        countNames(sink);
        sink.recordAll(std::span(&*name, 1));
    }
}

void ScanKernel::countNames(DownloadSink& sink) {
    sink.recordAll(names_);
    names_.clear();
}

// Whether the event at `at` is a byte that changes how fields are read,
// rather than only a place where the marker may begin; a double quote only
// with `quotes`, as where it would begin its field.
inline bool ScanKernel::changesReading(std::size_t at, bool quotes) const {
    const char byte = bytes_[at];
    if (byte == downloadMarker.front() && bytes_[at + 1] != '\n') {
        return false;  // the most common event by far
    }
    if ((quotes && byte == '"') || byte == '\0' || byte == ctrlZ) {
        return true;
    }
    if (at + 1 == length_) {
        return byte == '\r';  // its LF may come with the next block
    }
    return (byte == '\r') != (bytes_[at + 1] == '\n') || (at == 0 && byte == '\n');
}

// Where the field that holds bytes_[at] begins, when no event stands in
// bytes_[from, at) and a field begins at `from`: after the last comma or
// CR LF (every CR there is one).
inline std::size_t ScanKernel::fieldStartBefore(std::size_t from, std::size_t at) const {
    const std::size_t stop = lastMark(ends_.data(), from, at);
    return stop == at ? from : stop + (bytes_[stop] == ',' ? 1 : 2);
}

// Whether the double quote at `quote`, with no event before it from `from`
// (where a field begins) on, is collected as any byte: a byte other than a
// blank begins its field, and that is not a double quote.
inline bool ScanKernel::collectedAsIs(std::size_t from, std::size_t quote) const {
    std::size_t first = fieldStartBefore(from, quote);
    while (first < quote && isBlank(bytes_[first])) {
        ++first;
    }
    return first < quote && bytes_[first] != '"';
}

// A quoted field that begins at `quote`, after spaces alone from `at` on,
// passed over where it lies when its closing quote, the spaces after it and
// what ends it are in the block, with no event between them: it then holds
// no marker. False, and nothing taken, for any other.
inline bool ScanKernel::passOverQuotedInPlace(std::size_t quote, std::size_t& at) const {
    const std::size_t start = fieldStartBefore(at, quote);
    if (quote - start > 16 || (byteMask16(bytes_ + start, ' ') | (~0u << (quote - start))) != ~0u) {
        return false;  // a tab before it: the field is read as unquoted
    }
    const std::size_t close = nextMark(words_.data(), quote + 1);
    if (close + 2 >= length_ || bytes_[close] != '"') {
        return false;
    }
    std::size_t next = close + 1;
    if (bytes_[next] == ' ') {
        next = findNonSpace(bytes_, next, length_);
    }
    // The closing quote is an event anyway: whether an LF without a CR
    // follows it is asked of its next byte.
    if (next + 1 >= length_ || bytes_[close + 1] == '\n' ||
        anyMark(words_.data(), close + 1, next + 1)) {
        return false;  // its end not in the block, or a byte that changes it
    }
    at = bytes_[next] == ',' ? next + 1 : bytes_[next] == '\r' ? next + 2 : next;
    return true;
}

// A download field read where it lies, its value from bytes_[first] to its
// end at bytes_[end] without the spaces before it: its mark, and its name
// kept for the block's count.
[[gnu::always_inline]] inline void ScanKernel::keepDownload(std::size_t first, std::size_t end) {
    std::size_t last = end;
    while (bytes_[last - 1] == ' ') {
        --last;
    }
    ++entries_.downloads;
    if (const std::optional<std::string_view> name =
            extractFileName(std::string_view(bytes_ + first, last - first))) {
        names_.push_back(*name);
    } else {
        ++entries_.withoutName;
    }
}

// The most common field of all, read where it lies with a few looks at the
// marks: a download field of a few spaces, the marker right after them, and
// no comma, CR or other event before its end within markWindowSize bytes.
// False, and nothing taken, for any other: readInPlace() reads it then.
[[gnu::always_inline]] inline bool ScanKernel::readDownloadInPlace(std::size_t candidate,
                                                                   std::size_t& at) {
    const char* bytes = bytes_;
    if (candidate < markWindowSize ||
        std::memcmp(bytes + candidate, downloadMarker.data(), downloadMarker.size()) != 0) {
        return false;
    }
    // The field begins after the last comma or CR LF before the marker, or
    // at `at`, where no event stands between.
    std::size_t start = at;
    constexpr std::uint64_t inWindow = (std::uint64_t{1} << markWindowSize) - 1;
    if (const std::uint64_t before =
            markWindow(ends_.data(), candidate - markWindowSize) & inWindow;
        before != 0) {
        const std::size_t stop =
            candidate - markWindowSize + 63 - static_cast<std::size_t>(std::countl_zero(before));
        if (stop >= at) {
            start = stop + (bytes[stop] == ',' ? 1 : 2);
        }
    }
    const std::size_t lead = candidate - start;
    if (lead > 16) {
        return false;
    }
    const unsigned leadBits = (1u << lead) - 1;
    if ((byteMask16(bytes + start, ' ') & leadBits) != leadBits) {
        return false;  // spaces alone before the marker
    }
    const std::uint64_t stops = markWindow(ends_.data(), candidate + 1) & inWindow;
    if (stops == 0) {
        return false;
    }
    const std::size_t end = candidate + 1 + static_cast<std::size_t>(std::countr_zero(stops));
    // Nothing else in the field, and its end (with the LF of a CR) in the block.
    if (end + 1 >= length_ ||
        (markWindow(words_.data(), candidate + 1) & (stops ^ (stops - 1))) != 0) {
        return false;
    }
    at = end + (bytes[end] == ',' ? 1 : 2);
    keepDownload(candidate, end);
    return true;
}

// The field of a marker candidate, read where it lies in the block when it
// ends there and holds no byte that changes how fields are read: then a
// field begins at `at` afterwards. False, and nothing taken, for any other.
[[gnu::always_inline]] inline bool ScanKernel::readInPlace(std::size_t candidate, std::size_t& at) {
    const char* bytes = bytes_;
    const std::size_t size = downloadMarker.size();
    // The comma or CR before the field, if any since `at`, and the one that ends it.
    const MarksAround stops = marksAround(ends_.data(), at, candidate);
    const std::size_t end = stops.after;
    if (end + 1 >= length_) {
        return false;  // it, or the LF of its CR, may go on in the next block
    }
    // The marker holds no comma or CR: where it stands whole, it is in the field.
    bool marker = std::memcmp(bytes + candidate, downloadMarker.data(), size) == 0;
    if (anyMark(words_.data(), candidate + 1, end + 1)) {
        // A double quote after the candidate is collected as any byte: one
        // that began the field would have been an event before it.
        for (std::size_t event = nextMark(words_.data(), candidate + 1); event <= end;
             event = nextMark(words_.data(), event + 1)) {
            if (changesReading(event, false)) {
                return false;
            }
            marker = marker || (event + size <= end &&
                                std::memcmp(bytes + event, downloadMarker.data(), size) == 0);
        }
    }
    const std::size_t start =
        stops.before == candidate ? at : stops.before + (bytes[stops.before] == ',' ? 1 : 2);
    at = end + (bytes[end] == ',' ? 1 : 2);
    // Bytes are collected from the first that is not a space: a field of
    // more is passed over whole.
    if (!marker ||
        (end - start > maxFieldLength && end - findNonSpace(bytes, start, end) > maxFieldLength)) {
        return true;
    }
    // The value begins at the first byte that is not a blank: at the
    // candidate at the latest, and mostly there, after a few spaces.
    std::size_t first = candidate;
    if (candidate - start > 16 ||
        (byteMask16(bytes + start, ' ') | ((~0u) << (candidate - start))) != ~0u) {
        for (first = start; isBlank(bytes[first]); ++first) {
        }
    }
    keepDownload(first, end);
    return true;
}

// Reads fields by the exact rules from `at` (where a field begins, or goes
// on from the last block) until one ends at a line end, the block is used
// up or the text ends.
ScanKernel::Exactly ScanKernel::readExactly(std::size_t& at, DownloadSink& sink) {
    exact_ = true;
    for (;;) {
        if (!fields_.inField()) {
            // Empty fields hold no marker.
            const std::size_t from = at;
            at = FieldKernel::passOverEmptyFields(bytes_, at, length_);
            if (at != from && bytes_[at - 1] == '\n' && bytes_[at - 2] == '\r') {
                exact_ = false;
                return Exactly::LineStart;
            }
            fieldStart_ = offset_ + at;
        }
        switch (fields_.read(bytes_, at, length_, textEnds_)) {
            case FieldKernel::Stop::Field: {
                at = fields_.next();
                const std::string_view value = fields_.value();
                if (!fields_.tooLong() &&
                    findMarker(value.data(), 0, value.size(), downloadMarker) < value.size()) {
                    count(value, sink);
                }
                if (at >= 2 && bytes_[at - 1] == '\n' && bytes_[at - 2] == '\r') {
                    exact_ = false;
                    return Exactly::LineStart;
                }
                break;
            }
            case FieldKernel::Stop::NeedsBytes:
                exact_ = fields_.inField();
                return Exactly::NeedsBytes;
            case FieldKernel::Stop::NoField:
                exact_ = false;
                return Exactly::End;
        }
    }
}

ScanKernel::Stop ScanKernel::scan(const char* bytes, std::size_t length, std::uint64_t offset,
                                  bool textEnds, DownloadSink& sink) {
    if (events_.mark(bytes, length, words_.data(), ends_.data())) {
        // The text ends at the first Ctrl-Z: the block is marked again to there.
        length = findByte(bytes, 0, length, ctrlZ);
        textEnds = true;
        events_.mark(bytes, length, words_.data(), ends_.data());
    }
    bytes_ = bytes;
    length_ = length;
    offset_ = offset;
    textEnds_ = textEnds;
    std::size_t at = 0;
    Exactly exactly = Exactly::LineStart;
    if (exact_) {
        exactly = readExactly(at, sink);
    }
    // Events are looked for from the byte before the field at `at`, whose
    // mark is about the field's first byte (an LF without a CR before it),
    // or else past a double quote that is only a byte of its field.
    std::size_t look = at > 0 ? at - 1 : 0;
    // The end of the field whose double quotes were found to be collected
    // as any byte: the others before it are too, without a look back.
    std::size_t asIsUntil = 0;
    while (exactly == Exactly::LineStart) {
        const std::size_t event = nextMark(words_.data(), look);
        if (event >= at && event < length && readDownloadInPlace(event, at)) {
            look = at - 1;
            continue;
        }
        if (event + 1 == at) {
            exactly = readExactly(at, sink);
        } else if (event >= length) {
            // Only the last field may go on in the next block.
            at = fieldStartBefore(at, length);
            exactly = readExactly(at, sink);
            break;
        } else if (bytes[event] == '"' && !changesReading(event, false) &&
                   (event < asIsUntil || collectedAsIs(at, event))) {
            if (event >= asIsUntil) {
                asIsUntil = nextMark(ends_.data(), event);
            }
            look = event + 1;
            continue;
        } else if (bytes[event] == '"' && passOverQuotedInPlace(event, at)) {
            look = at - 1;
            continue;
        } else if (changesReading(event, true) || !readInPlace(event, at)) {
            at = fieldStartBefore(at, event);
            exactly = readExactly(at, sink);
        }
        look = at - 1;
    }
    countNames(sink);
    return exactly == Exactly::End ? Stop::End : Stop::NeedsBytes;
}

}  // namespace bramwick
