#include "textio/field_kernel.hpp"

#include <algorithm>

namespace bramwick {

namespace {

// The first byte from `from` on that is not `dropped`, or the end of the block.
std::size_t skipRun(const char* bytes, std::size_t from, std::size_t end, char dropped) {
    while (from < end && bytes[from] == dropped) {
        ++from;
    }
    return from;
}

}  // namespace

FieldKernel::FieldKernel() : carry_(maxFieldLength + fieldPadding) {}

void FieldKernel::begin(bool quoted) {
    state_ = quoted ? State::Quoted : State::Unquoted;
    quoted_ = quoted;
    tooLong_ = false;
    carried_ = 0;
    runLength_ = 0;
}

void FieldKernel::collect(std::size_t from, std::size_t to) {
    const std::size_t count = to - from;
    if (count == 0 || tooLong_) {
        return;
    }
    if (carried_ + runLength_ + count > maxFieldLength) {
        // Nothing more is kept: the field is passed over, or its read fails.
        tooLong_ = true;
        carried_ = 0;
        runLength_ = 0;
        return;
    }
    if (runLength_ > 0 && runStart_ + runLength_ != from) {
        keepRun();
    }
    if (runLength_ == 0) {
        runStart_ = from;
    }
    runLength_ += count;
}

// Copies the field's run out of the block, before the block changes or the
// field stops being one run.
void FieldKernel::keepRun() {
    std::copy_n(block_ + runStart_, runLength_, carry_.data() + carried_);
    carried_ += runLength_;
    runLength_ = 0;
}

FieldKernel::Stop FieldKernel::finish(std::size_t at) {
    // An empty field's view is the carry's, which is always followed by padding.
    std::string_view bytes(carry_.data(), carried_);
    if (carried_ > 0) {
        keepRun();
        bytes = std::string_view(carry_.data(), carried_);
    } else if (runLength_ > 0) {
        bytes = std::string_view(block_ + runStart_, runLength_);
    }
    value_ = quoted_ ? bytes : unquotedValue(bytes);
    next_ = at;
    state_ = State::Between;
    return Stop::Field;
}

// The block ended inside a field: the field ends with the text, or goes on
// in the next block with its bytes kept.
FieldKernel::Stop FieldKernel::useUp(std::size_t length, bool textEnds) {
    if (textEnds) {
        return finish(length);
    }
    keepRun();
    return Stop::NeedsBytes;
}

// Spaces before a field; then the field begins, quoted or not.
std::optional<FieldKernel::Stop> FieldKernel::between(const char* bytes, std::size_t& at,
                                                      std::size_t length, bool textEnds) {
    at = findNonSpace(bytes, at, length);
    if (at == length) {
        return textEnds ? Stop::NoField : Stop::NeedsBytes;
    }
    begin(bytes[at] == '"');
    at += quoted_ ? 1 : 0;
    return std::nullopt;
}

std::optional<FieldKernel::Stop> FieldKernel::quoted(const char* bytes, std::size_t& at,
                                                     std::size_t length, bool textEnds) {
    const std::size_t stop = findStopByte(bytes, at, length, StopSet::Quoted);
    collect(at, stop);
    if (stop == length) {
        return useUp(length, textEnds);
    }
    if (bytes[stop] == '"') {
        state_ = State::AfterQuote;
        at = stop + 1;
    } else {
        // A NUL: dropped, and so are the NULs right after it.
        at = skipRun(bytes, stop + 1, length, '\0');
    }
    return std::nullopt;
}

std::optional<FieldKernel::Stop> FieldKernel::afterQuote(const char* bytes, std::size_t& at,
                                                         std::size_t length, bool textEnds) {
    at = findNonSpace(bytes, at, length);
    if (at == length) {
        return useUp(length, textEnds);
    }
    if (bytes[at] == '\r') {
        state_ = State::AfterCr;
        ++at;
        return std::nullopt;
    }
    // A comma ends the field; any other byte begins the next one.
    return finish(at + (bytes[at] == ',' ? 1 : 0));
}

std::optional<FieldKernel::Stop> FieldKernel::unquoted(const char* bytes, std::size_t& at,
                                                       std::size_t length, bool textEnds) {
    const std::size_t stop = findStopByte(bytes, at, length, StopSet::Unquoted);
    collect(at, stop);
    if (stop == length) {
        return useUp(length, textEnds);
    }
    at = stop + 1;
    switch (bytes[stop]) {
        case ',':
            return finish(at);
        case '\r':
            state_ = State::AfterCr;
            break;
        case '\n':
            state_ = State::AfterLineFeed;
            break;
        default:  // a NUL: dropped, and so are the NULs right after it
            at = skipRun(bytes, at, length, '\0');
            break;
    }
    return std::nullopt;
}

std::optional<FieldKernel::Stop> FieldKernel::afterLineFeed(const char* bytes, std::size_t& at,
                                                            std::size_t length, bool textEnds) {
    at = skipRun(bytes, at, length, '\n');
    if (at == length) {
        return useUp(length, textEnds);
    }
    if (bytes[at] == '\r') {
        ++at;
    }
    state_ = State::Unquoted;
    return std::nullopt;
}

namespace {

// Where an empty field's end is not in the block yet, or the field holds
// something after all.
constexpr std::size_t undecided = static_cast<std::size_t>(-1);

// Past the comma or CR at `stop` that ends an empty field (a CR with the LF
// right after it).
std::size_t pastFieldEnd(const char* bytes, std::size_t stop, std::size_t length) {
    if (bytes[stop] == ',') {
        return stop + 1;
    }
    if (stop + 1 < length) {
        return stop + (bytes[stop + 1] == '\n' ? 2 : 1);
    }
    return undecided;  // its LF may come with the next block
}

// Where the next field begins after the empty field at `first` (a comma or
// a CR at once, or a pair of quotes with the spaces after it), or undecided.
std::size_t pastEmptyField(const char* bytes, std::size_t first, std::size_t length) {
    if (bytes[first] != '"') {
        return bytes[first] == ',' || bytes[first] == '\r' ? pastFieldEnd(bytes, first, length)
                                                           : undecided;
    }
    if (bytes[first + 1] != '"') {
        return undecided;
    }
    std::size_t stop = first + 2;
    if (stop + 1 < length && bytes[stop] == ' ') {
        stop = bytes[stop + 1] == ' ' ? findNonSpace(bytes, stop, length) : stop + 1;
    }
    if (stop >= length) {
        return undecided;
    }
    if (bytes[stop] != ',' && bytes[stop] != '\r') {
        return stop;  // any other byte begins the next field
    }
    return pastFieldEnd(bytes, stop, length);
}

}  // namespace

std::size_t FieldKernel::passOverEmptyFields(const char* bytes, std::size_t at,
                                             std::size_t length) {
    for (;;) {
        // Runs of commas and of CRs without LFs, a field of one byte each.
        while (at + 1 < length &&
               (bytes[at] == ',' || (bytes[at] == '\r' && bytes[at + 1] != '\n'))) {
            ++at;
        }
        std::size_t first = at;
        if (first < length && bytes[first] == ' ') {
            first = findNonSpace(bytes, first, length);
        }
        if (first + 1 >= length) {
            return at;  // its end, or what follows it, may come with the next block
        }
        const std::size_t next = pastEmptyField(bytes, first, length);
        if (next == undecided) {
            return at;
        }
        at = next;
    }
}

FieldKernel::Stop FieldKernel::read(const char* bytes, std::size_t at, std::size_t length,
                                    bool textEnds) {
    block_ = bytes;
    for (;;) {
        std::optional<Stop> stop;
        switch (state_) {
            case State::Between:
                stop = between(bytes, at, length, textEnds);
                break;
            case State::Quoted:
                stop = quoted(bytes, at, length, textEnds);
                break;
            case State::AfterQuote:
                stop = afterQuote(bytes, at, length, textEnds);
                break;
            case State::AfterCr:
                if (at == length) {
                    return useUp(length, textEnds);
                }
                return finish(at + (bytes[at] == '\n' ? 1 : 0));
            case State::Unquoted:
                stop = unquoted(bytes, at, length, textEnds);
                break;
            case State::AfterLineFeed:
                stop = afterLineFeed(bytes, at, length, textEnds);
                break;
        }
        if (stop) {
            return *stop;
        }
    }
}

}  // namespace bramwick
