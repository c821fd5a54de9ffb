#include "analysis/scan_kernel.hpp"

#include <cstring>
#include <optional>

#include "analysis/extract_file_name.hpp"

namespace bramwick {

namespace {

constexpr char ctrlZ = 0x1A;

bool isBlank(char byte) {
    return byte == ' ' || byte == '\t';
}

}  // namespace

// A download field takes more bytes than the marker, and a separator.
ScanKernel::ScanKernel(std::size_t blockSize)
    : events_(downloadMarker), words_(markWordsFor(blockSize)) {
    names_.reserve(blockSize / (downloadMarker.size() + 1) + 1);
}

// A field that holds the marker gets its mark before its name is taken out.
// The names in the block are counted together when it is done; one kept
// apart from it (a field that crossed blocks, or lost bytes) at once, after
// those before it.
void ScanKernel::count(std::string_view value, PartTally& tally) {
    ++marks_;
    const std::optional<std::string_view> name = extractFileName(value);
    if (!name) {
        return;
    }
    if (name->data() >= bytes_ && name->data() < bytes_ + length_) {
        names_.push_back(*name);
    } else {
        countNames(tally);
        tally.recordDownload(*name);
    }
}

void ScanKernel::countNames(PartTally& tally) {
    tally.recordAll(names_);
    names_.clear();
}

// Whether the event at `at` is a byte that changes how fields are read,
// rather than only a place where the marker may begin.
bool ScanKernel::changesReading(std::size_t at) const {
    const char byte = bytes_[at];
    if (byte == '"' || byte == '\0' || byte == ctrlZ) {
        return true;
    }
    if (at + 1 == length_) {
        return byte == '\r';  // its LF may come with the next block
    }
    return (byte == '\r') != (bytes_[at + 1] == '\n') || (at == 0 && byte == '\n');
}

// Where the field that holds bytes_[at] begins, when no event stands in
// bytes_[from, at) and a field begins at `from`: after the last comma or line
// end (every LF there ends a CR LF).
std::size_t ScanKernel::fieldStartBefore(std::size_t from, std::size_t at) const {
    const std::size_t stop = findLastOf(bytes_, from, at, ',', '\n');
    return stop == at ? from : stop + 1;
}

// The field of a marker candidate, read where it lies in the block when it
// ends there and holds no byte that changes how fields are read: then a
// field begins at `at` afterwards. False, and nothing taken, for any other.
bool ScanKernel::readInPlace(std::size_t candidate, std::size_t& at, PartTally& tally) {
    const char* bytes = bytes_;
    const std::size_t end = findFirstOf(bytes, candidate + 1, length_, ',', '\r');
    if (end + 1 >= length_) {
        return false;  // it, or the LF of its CR, may go on in the next block
    }
    std::size_t marker = length_;
    for (std::size_t event = candidate; event <= end; event = nextMark(words_.data(), event + 1)) {
        if (changesReading(event)) {
            return false;
        }
        if (marker == length_ && event + downloadMarker.size() <= end &&
            std::memcmp(bytes + event, downloadMarker.data(), downloadMarker.size()) == 0) {
            marker = event;
        }
    }
    // Mostly the marker begins the value, after the blanks that begin the field.
    std::size_t start = candidate;
    while (start > at && isBlank(bytes[start - 1])) {
        --start;
    }
    std::size_t first = candidate;  // of the value
    if (start > at && bytes[start - 1] != ',' && bytes[start - 1] != '\n') {
        start = fieldStartBefore(at, start);
        for (first = start; isBlank(bytes[first]); ++first) {
        }
    }
    at = end + (bytes[end] == ',' ? 1 : 2);
    // Bytes are collected from the first that is not a space: a field of
    // more is passed over whole.
    if (end - start > maxFieldLength && end - findNonSpace(bytes, start, end) > maxFieldLength) {
        return true;
    }
    if (marker == length_) {
        return true;
    }
    std::size_t last = end;
    while (last > first && bytes[last - 1] == ' ') {
        --last;
    }
    count(std::string_view(bytes + first, last - first), tally);
    return true;
}

// Reads fields by the exact rules from `at` (where a field begins, or goes
// on from the last block) until one ends at a line end, the block is used
// up or the text ends.
ScanKernel::Exactly ScanKernel::readExactly(std::size_t& at, PartTally& tally) {
    exact_ = true;
    for (;;) {
        if (!fields_.inField()) {
            fieldStart_ = offset_ + at;
        }
        switch (fields_.read(bytes_, at, length_, textEnds_)) {
            case FieldKernel::Stop::Field: {
                at = fields_.next();
                const std::string_view value = fields_.value();
                if (!fields_.tooLong() &&
                    findMarker(value.data(), 0, value.size(), downloadMarker) < value.size()) {
                    count(value, tally);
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
                                  bool textEnds, PartTally& tally) {
    if (events_.mark(bytes, length, words_.data())) {
        // The text ends at the first Ctrl-Z: the block is marked again to there.
        length = findByte(bytes, 0, length, ctrlZ);
        textEnds = true;
        events_.mark(bytes, length, words_.data());
    }
    bytes_ = bytes;
    length_ = length;
    offset_ = offset;
    textEnds_ = textEnds;
    std::size_t at = 0;
    Exactly exactly = Exactly::LineStart;
    if (exact_) {
        exactly = readExactly(at, tally);
    }
    while (exactly == Exactly::LineStart) {
        // A mark on the byte before a field is about the field's first byte:
        // an LF without a CR before it.
        const std::size_t event = nextMark(words_.data(), at > 0 ? at - 1 : 0);
        if (event + 1 == at) {
            exactly = readExactly(at, tally);
            continue;
        }
        if (event >= length) {
            // Only the last field may go on in the next block.
            at = fieldStartBefore(at, length);
            exactly = readExactly(at, tally);
            break;
        }
        if (changesReading(event) || !readInPlace(event, at, tally)) {
            at = fieldStartBefore(at, event);
            exactly = readExactly(at, tally);
        }
    }
    countNames(tally);
    return exactly == Exactly::End ? Stop::End : Stop::NeedsBytes;
}

}  // namespace bramwick
