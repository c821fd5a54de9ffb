#include "textio/input_file.hpp"

#include <algorithm>
#include <cstring>
#include <new>
#include <span>

#include "platform/run_error.hpp"
#include "textio/byte_scan.hpp"

namespace bramwick {

namespace {

constexpr char ctrlZ = 0x1A;
// A value inside the block has the block's padding after it.
static_assert(scanPadding >= fieldPadding);

void keep(std::string& field, const char* bytes, std::size_t count) {
    try {
        field.append(bytes, count);
    } catch (const std::bad_alloc&) {
        throw RunError(ErrorNumber::OutOfStringSpace, Operation::ReadField);
    }
}

// Copies the field's run out of the block, before the block changes or the
// field stops being one run.
void keepRun(InputFile& input) {
    if (input.runLength > 0) {
        keep(input.field, input.block.data() + input.runStart, input.runLength);
        input.runLength = 0;
    }
}

// Makes a byte available at the read position; false at the end.
bool fill(InputFile& input) {
    if (input.position < input.blockLength) {
        return true;
    }
    if (input.endOfFile) {
        return false;
    }
    keepRun(input);
    input.blockStart += input.blockLength;
    input.position = 0;
    input.blockLength = 0;
    if (!input.ctrlZSeen) {
        const std::size_t count =
            input.file->read(std::span(input.block.data(), input.block.size() - scanPadding));
        // Cut at the first Ctrl-Z here, so that no scan has to look for it.
        const void* found = std::memchr(input.block.data(), ctrlZ, count);
        input.ctrlZSeen = found != nullptr;
        input.blockLength =
            found != nullptr ? static_cast<const char*>(found) - input.block.data() : count;
    }
    markUnquotedStops(input.block.data(), input.blockLength, input.stops.data());
    if (input.blockLength == 0) {
        input.endOfFile = true;
        return false;
    }
    return true;
}

char peek(const InputFile& input) {
    return input.block[input.position];
}

// The position of the first stop byte from the read position on, or the end of the block.
std::size_t scanTo(const InputFile& input, StopSet stops) {
    if (stops == StopSet::Unquoted) {
        return nextMarkedStop(input.stops.data(), input.position);
    }
    return findStopByte(input.block.data(), input.position, input.blockLength, stops);
}

void collect(InputFile& input, std::size_t from, std::size_t to) {
    const std::size_t count = to - from;
    if (count == 0 || input.fieldTooLong) {
        return;
    }
    if (input.field.size() + input.runLength + count > maxFieldLength) {
        if (!input.passOverLongField) {
            throw RunError(ErrorNumber::IllegalFunctionCall, Operation::ReadField);
        }
        input.fieldTooLong = true;
        input.field.clear();
        input.runLength = 0;
        return;
    }
    if (input.runLength > 0 && input.runStart + input.runLength != from) {
        keepRun(input);
    }
    if (input.runLength == 0) {
        input.runStart = from;
    }
    input.runLength += count;
}

// The bytes collected; a view into the block when they are still one run of it.
std::string_view collected(InputFile& input) {
    if (input.field.empty()) {
        const std::string_view run(input.block.data() + input.runStart, input.runLength);
        input.runLength = 0;
        return run;
    }
    keepRun(input);
    try {
        input.field.reserve(input.field.size() + fieldPadding);
    } catch (const std::bad_alloc&) {
        throw RunError(ErrorNumber::OutOfStringSpace, Operation::ReadField);
    }
    return input.field;
}

// False when the end comes first.
bool skipSpaces(InputFile& input) {
    while (fill(input)) {
        input.position = findNonSpace(input.block.data(), input.position, input.blockLength);
        if (input.position < input.blockLength) {
            return true;
        }
    }
    return false;
}

// After a CR: an LF belongs to it; anything else starts the next read.
void finishLineEnd(InputFile& input) {
    if (fill(input) && peek(input) == '\n') {
        ++input.position;
    }
}

void readQuoted(InputFile& input) {
    for (;;) {
        if (!fill(input)) {
            return;
        }
        const std::size_t stop = scanTo(input, StopSet::Quoted);
        collect(input, input.position, stop);
        input.position = stop;
        if (stop == input.blockLength) {
            continue;
        }
        ++input.position;
        if (input.block[stop] == '"') {
            break;
        }
        // A NUL: dropped.
    }
    if (!skipSpaces(input)) {
        return;
    }
    if (peek(input) == ',') {
        ++input.position;
    } else if (peek(input) == '\r') {
        ++input.position;
        finishLineEnd(input);
    }
    // Any other byte begins the next field.
}

void readUnquoted(InputFile& input) {
    // An LF, the LFs right after it and one CR after those are dropped
    // without ending the field.
    bool afterLineFeed = false;
    for (;;) {
        if (!fill(input)) {
            return;
        }
        if (afterLineFeed) {
            const char byte = peek(input);
            if (byte == '\n') {
                ++input.position;
                continue;
            }
            afterLineFeed = false;
            if (byte == '\r') {
                ++input.position;
                continue;
            }
        }
        const std::size_t stop = scanTo(input, StopSet::Unquoted);
        collect(input, input.position, stop);
        input.position = stop;
        if (stop == input.blockLength) {
            continue;
        }
        ++input.position;
        switch (input.block[stop]) {
            case ',':
                return;
            case '\r':
                finishLineEnd(input);
                return;
            case '\n':
                afterLineFeed = true;
                break;
            default:  // a NUL: dropped
                break;
        }
    }
}

// Both reads: false when nothing but spaces is left before the end. (A bool
// and a view rather than an optional: copying an optional here cost more than
// reading the field.)
bool nextField(InputFile& input, bool passOverLongField, std::string_view& value) {
    input.fieldTooLong = false;
    if (detail::fieldInBlock(input, value)) {
        return true;
    }
    input.field.clear();
    input.runLength = 0;
    input.passOverLongField = passOverLongField;
    if (!skipSpaces(input)) {
        return false;
    }
    if (peek(input) == '"') {
        ++input.position;
        readQuoted(input);
        value = collected(input);
    } else {
        readUnquoted(input);
        value = detail::unquotedValue(collected(input));
    }
    return true;
}

}  // namespace

namespace {

InputFile withBuffers(std::size_t blockSize) {
    InputFile input;
    try {
        input.block.resize(blockSize + scanPadding);
        input.stops.resize(stopWordsFor(blockSize));
    } catch (const std::bad_alloc&) {
        throw RunError(ErrorNumber::OutOfMemory, Operation::OpenForReading);
    }
    markUnquotedStops(input.block.data(), 0, input.stops.data());
    return input;
}

}  // namespace

InputFile openInput(FileSystem& files, std::string_view path) {
    InputFile input = withBuffers(inputBlockSize);
    input.file = files.openForReading(path);
    return input;
}

InputFile openInput(std::unique_ptr<ReadableFile> file, std::size_t blockSize) {
    InputFile input = withBuffers(blockSize);
    input.file = std::move(file);
    return input;
}

bool detail::fillBlock(InputFile& input) {
    return fill(input);
}

namespace {

// Line feeds and no carriage return in the bytes read last: a file written
// with LF line ends, which DOS text reads as one long field. At the end the
// block is empty, but it still holds what the last read brought, and the
// whole of a file that one read took.
bool lineFeedsOnly(const InputFile& input) {
    const char* bytes = input.block.data();
    const std::size_t length = input.blockLength > 0
                                   ? input.blockLength
                                   : static_cast<std::size_t>(std::min<std::uint64_t>(
                                         input.blockStart, input.block.size() - scanPadding));
    return std::memchr(bytes, '\n', length) != nullptr &&
           std::memchr(bytes, '\r', length) == nullptr;
}

}  // namespace

std::string_view readField(InputFile& input) {
    std::string_view value;
    if (!nextField(input, false, value)) {
        throw RunError(ErrorNumber::InputPastEndOfFile, Operation::ReadField,
                       lineFeedsOnly(input) ? FailureCause::LineFeedsOnly : FailureCause::None);
    }
    return value;
}

std::string_view detail::nextLogField(InputFile& input) {
    std::string_view value;
    input.noLogField = !nextField(input, true, value) || input.fieldTooLong;
    return value;
}

void closeInput(InputFile& input) {
    if (const std::unique_ptr<ReadableFile> file = std::move(input.file)) {
        file->close();
    }
}

}  // namespace bramwick
