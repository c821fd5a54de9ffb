#include "analysis/scan_kernel.hpp"

#include <bit>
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

std::uint64_t load64(const char* bytes) {
    std::uint64_t word;
    std::memcpy(&word, bytes, sizeof word);
    return word;
}

// The marker is compared as its first eight bytes and its last eight.
static_assert(downloadMarker.size() >= 8 && downloadMarker.size() <= 16);
constexpr std::size_t markerTailAt = downloadMarker.size() - 8;

// A download field's value: the bytes from `first` to `end` without the
// spaces that end it.
std::string_view valueUpTo(const char* bytes, std::size_t first, std::size_t end) {
    while (end > first && bytes[end - 1] == ' ') {
        --end;
    }
    return {bytes + first, end - first};
}

}  // namespace

// A download field takes more bytes than the marker, and a separator.
ScanKernel::ScanKernel(std::size_t blockSize, BlockEvents::Width widestPass)
    : events_(downloadMarker, widestPass),
      // A word more than the marks: the look past a candidate reads eight
      // bytes of them from anywhere in the block.
      rules_(markWordsFor(blockSize) + 1),
      ends_(markWordsFor(blockSize) + 1),
      candidates_(candidateRoomFor(blockSize)),
      names_(blockSize / (downloadMarker.size() + 1) + 1) {}

// Counts the block's names so far; where its next name goes then.
std::string_view* ScanKernel::countNames(std::string_view* names, DownloadSink& sink) {
    sink.recordAll(std::span<const std::string_view>(names_.get(), names));
    return names_.get();
}

// A download field's value that lies in the block: its mark, and its name
// kept for the block's count.
[[gnu::always_inline]] inline std::string_view* ScanKernel::keep(std::string_view value,
                                                                 std::string_view* names) {
    ++entries_.downloads;
    if (const std::optional<std::string_view> name = extractFileName(value)) {
        // (Its two words stored apart: a copy of the optional's would wait
        // for them.)
        *names = std::string_view(name->data(), name->size());
        return names + 1;
    }
    ++entries_.withoutName;
    return names;
}

// A field that the exact rules found to hold the marker. Its name is
// counted with the block's when it lies in the block; one kept apart from
// it (a field that crossed blocks, or lost bytes) at once, after those
// before it.
std::string_view* ScanKernel::count(std::string_view value, std::string_view* names,
                                    DownloadSink& sink) {
    // (std::less: the value may lie in the carry, apart from the block.)
    const std::less<> before;
    if (!before(value.data(), bytes_) && before(value.data(), bytes_ + length_)) {
        return keep(value, names);
    }
    ++entries_.downloads;
    if (const std::optional<std::string_view> name = extractFileName(value)) {
        names = countNames(names, sink);
        sink.recordAll(std::span(&*name, 1));
    } else {
        ++entries_.withoutName;
    }
    return names;
}

// Where the field that holds bytes_[at] begins, when no rule stands in
// bytes_[from, at) and a field begins at `from`: after the last comma or
// CR LF (every CR there is one).
inline std::size_t ScanKernel::fieldStartBefore(std::size_t from, std::size_t at) const {
    const std::size_t stop = lastMark(ends_.data(), from, at);
    return stop == at ? from : stop + (bytes_[stop] == ',' ? 1 : 2);
}

// Whether the double quote at `quote`, with no rule before it from `from`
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
// passed over where it lies when its closing quote (which no rule marks),
// the spaces after it and what ends it are in the block, with no rule
// between them and no candidate inside (the first from `at` on is
// `candidate`): it then holds no marker. False, and nothing taken, for any
// other.
inline bool ScanKernel::passOverQuotedInPlace(std::size_t quote, std::size_t candidate,
                                              std::size_t& at) const {
    const std::size_t start = fieldStartBefore(at, quote);
    if (quote - start > 16 || (byteMask16(bytes_ + start, ' ') | (~0u << (quote - start))) != ~0u) {
        return false;  // a tab before it: the field is read as unquoted
    }
    // Mostly a few words: sixteen bytes looked at once first.
    const unsigned quotes = byteMask16(bytes_ + quote + 1, '"');
    const std::size_t close = quotes != 0
                                  ? quote + 1 + static_cast<std::size_t>(std::countr_zero(quotes))
                                  : findByte(bytes_, quote + 1, length_, '"');
    if (close + 2 >= length_ || candidate < close ||
        (close > quote + 1 && anyMark(rules_.data(), quote + 1, close))) {
        return false;
    }
    std::size_t next = close + 1;
    if (bytes_[next] == ' ') {
        next = findNonSpace(bytes_, next, length_);
    }
    // Whether an LF without a CR follows the closing quote is asked of its
    // next byte, which a mark of it would stand for.
    if (next + 1 >= length_ || bytes_[close + 1] == '\n' ||
        anyMark(rules_.data(), close + 1, next + 1)) {
        return false;  // its end not in the block, or a byte that changes it
    }
    at = bytes_[next] == ',' ? next + 1 : bytes_[next] == '\r' ? next + 2 : next;
    return true;
}

// The rule at `quote`, the first from `at` on, when it is a double quote in
// the block: passed over as a byte of its field (the next rule then looked
// for after it), or with the quoted field it begins (the field after that at
// `at`). Rule 0, and nothing taken, when the exact rules must read it.
ScanKernel::Passed ScanKernel::passOverRule(std::size_t quote, std::size_t candidate,
                                            std::size_t at) {
    if (quote == length_ || bytes_[quote] != '"') {
        return {at, 0};
    }
    // Marked for the LF without a CR after it, too.
    const auto asByte = [this](std::size_t rule) {
        return bytes_[rule] == '"' && (rule + 1 == length_ || bytes_[rule + 1] != '\n');
    };
    if (asByte(quote) && (quote < asIsUntil_ || collectedAsIs(at, quote))) {
        // The double quotes after it up to its field's end are collected so
        // too, and passed over here at once.
        if (quote >= asIsUntil_) {
            asIsUntil_ = nextMark(ends_.data(), quote);
        }
        std::size_t rule = nextMark(rules_.data(), quote + 1);
        while (rule < asIsUntil_ && asByte(rule)) {
            rule = nextMark(rules_.data(), rule + 1);
        }
        return {at, rule};
    }
    if (passOverQuotedInPlace(quote, candidate, at)) {
        return {at, nextMark(rules_.data(), at - 1)};
    }
    return {at, 0};
}

// The field of the candidate at `candidate`, at or after place.at (where a
// field begins) and before the first rule from there on, `rule`: read where
// it lies when it ends before that rule. At 0, and nothing taken, for any
// other.
ScanKernel::Place ScanKernel::readInPlace(std::size_t candidate, std::size_t rule, Place place) {
    const std::size_t end = nextMark(ends_.data(), candidate);
    if (end >= rule) {
        return {0, place.names};  // a rule inside, or it may go on in the next block
    }
    const std::size_t start = fieldStartBefore(place.at, candidate);
    const std::size_t next = end + (bytes_[end] == ',' ? 1 : 2);
    // Bytes are collected from the first that is not a space: a field of
    // more is passed over whole. No candidate stands before this one in it.
    const std::size_t collected = findNonSpace(bytes_, start, end);
    if (end - collected > maxFieldLength ||
        findMarker(bytes_, candidate, end, downloadMarker) == end) {
        return {next, place.names};
    }
    // (No double quote begins the value: one that could would be a rule,
    // and one before the candidate was found to be collected as any byte.)
    std::size_t first = collected;
    while (isBlank(bytes_[first])) {
        ++first;
    }
    return {next, keep(valueUpTo(bytes_, first, end), place.names)};
}

// Reads fields by the exact rules from `at` (where a field begins, or goes
// on from the last block) until one ends at a line end, the block is used
// up or the text ends.
ScanKernel::Exactly ScanKernel::readExactly(Place& place, DownloadSink& sink) {
    std::size_t& at = place.at;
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
                    place.names = count(value, place.names, sink);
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

// The most common field of all, read where it lies: a few spaces after a
// comma or a line end, the marker, and a comma or CR within a word's marks
// after it, with no rule on the way (the first from `at` on is `rule`).
// False, and nothing taken, for any other.
[[gnu::always_inline]] inline bool ScanKernel::readDownloadInPlace(std::size_t candidate,
                                                                   std::size_t rule,
                                                                   std::size_t& at,
                                                                   std::string_view*& names) {
    const char* bytes = bytes_;
    if (candidate < 16 || load64(bytes + candidate) != load64(downloadMarker.data()) ||
        load64(bytes + candidate + markerTailAt) != load64(downloadMarker.data() + markerTailAt)) {
        return false;
    }
    const std::uint64_t stops = markWindow(ends_.data(), candidate + downloadMarker.size());
    const std::size_t end =
        candidate + downloadMarker.size() + static_cast<std::size_t>(std::countr_zero(stops));
    // The last byte before the marker that is not a space (where there is
    // none in 16 bytes, one that is read and not taken).
    const unsigned others = ~byteMask16(bytes + candidate - 16, ' ') & 0xFFFFu;
    const std::size_t lead =
        candidate - 16 + 31 - static_cast<std::size_t>(std::countl_zero(others | 1u));
    // It ends a field, or stands before `at`. (The tests or'd, not asked in
    // turn: which of them holds follows the lines before, and a branch on
    // it would be guessed wrong half the time.)
    const bool leads =
        (static_cast<unsigned>(bytes[lead] == '\n') | static_cast<unsigned>(bytes[lead] == ',') |
         static_cast<unsigned>(lead < at)) != 0;
    if (stops == 0 || end >= rule || others == 0 || !leads) {
        return false;
    }
    at = end + (bytes[end] == ',' ? 1 : 2);
    names = keep(valueUpTo(bytes, candidate, end), names);
    return true;
}

// The fields of the block from place.at on, where a field begins, up to one
// that may go on in the next block or the end of the text; the candidates
// and the rules in turn, in locals that no call takes the address of.
ScanKernel::Exactly ScanKernel::readFields(Place& place, DownloadSink& sink) {
    std::size_t at = place.at;
    std::string_view* names = place.names;
    const std::uint32_t* next = candidates_.get();
    const auto passCandidatesBefore = [&next](std::size_t to) {
        while (*next < to) {
            ++next;
        }
    };
    passCandidatesBefore(at);
    // The first rule from the byte before the field at `at` on, whose mark
    // may be about the field's first byte (an LF without a CR before it).
    std::size_t rule = nextMark(rules_.data(), at > 0 ? at - 1 : 0);
    for (;;) {
        const std::size_t candidate = *next;
        if (candidate < rule) {
            ++next;
            // (One before `at` lies in a field read already.)
            if (candidate < at || readDownloadInPlace(candidate, rule, at, names)) {
                continue;
            }
            const Place read = readInPlace(candidate, rule, {at, names});
            names = read.names;
            if (read.at != 0) {
                at = read.at;
                continue;
            }
            at = fieldStartBefore(at, candidate);
        } else if (const Passed passed = passOverRule(rule, candidate, at); passed.rule != 0) {
            at = passed.at;
            rule = passed.rule;
            passCandidatesBefore(at);
            continue;
        } else {
            // (At the block's end, its last field, which may go on in the
            // next block.)
            at = fieldStartBefore(at, rule);
        }
        Place exact{at, names};
        const Exactly exactly = readExactly(exact, sink);
        at = exact.at;
        names = exact.names;
        if (exactly != Exactly::LineStart) {
            place = {at, names};
            return exactly;
        }
        rule = nextMark(rules_.data(), at - 1);
        passCandidatesBefore(at);
    }
}

ScanKernel::Stop ScanKernel::scan(const char* bytes, std::size_t length, std::uint64_t offset,
                                  bool textEnds, DownloadSink& sink) {
    if (events_.mark(bytes, length, rules_.data(), ends_.data(), candidates_.get()).ctrlZ) {
        // The text ends at the first Ctrl-Z: the block is marked again to there.
        length = findByte(bytes, 0, length, ctrlZ);
        textEnds = true;
        events_.mark(bytes, length, rules_.data(), ends_.data(), candidates_.get());
    }
    bytes_ = bytes;
    length_ = length;
    offset_ = offset;
    textEnds_ = textEnds;
    asIsUntil_ = 0;
    Place place{0, names_.get()};
    Exactly exactly = exact_ ? readExactly(place, sink) : Exactly::LineStart;
    if (exactly == Exactly::LineStart) {
        exactly = readFields(place, sink);
    }
    countNames(place.names, sink);
    return exactly == Exactly::End ? Stop::End : Stop::NeedsBytes;
}

}  // namespace bramwick
