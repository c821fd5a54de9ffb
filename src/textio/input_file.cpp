#include "textio/input_file.hpp"

#include <algorithm>
#include <cstring>
#include <new>
#include <utility>

#include "platform/run_error.hpp"

namespace bramwick {

namespace {

constexpr char ctrlZ = 0x1A;

std::vector<std::uint64_t> stopWords(std::size_t blockSize) {
    try {
        return std::vector<std::uint64_t>(stopWordsFor(blockSize));
    } catch (const std::bad_alloc&) {
        throw RunError(ErrorNumber::OutOfMemory, Operation::OpenForReading);
    }
}

// The first byte from `from` on that is not `dropped`, or the end of the block.
std::size_t skipRun(const char* bytes, std::size_t from, std::size_t end, char dropped) {
    while (from < end && bytes[from] == dropped) {
        ++from;
    }
    return from;
}

}  // namespace

InputFile::InputFile(std::unique_ptr<ReadableFile> file, std::size_t blockSize)
    : file_(std::move(file)), blockSize_(blockSize), stops_(stopWords(blockSize)) {
    try {
        buffer_.resize(blockSize + scanPadding);
    } catch (const std::bad_alloc&) {
        throw RunError(ErrorNumber::OutOfMemory, Operation::OpenForReading);
    }
    markUnquotedStops(buffer_.data(), 0, stops_.data());
}

InputFile openInput(FileSystem& files, std::string_view path) {
    // The buffers first: without memory for them, nothing is left open.
    InputFile input(std::unique_ptr<ReadableFile>{});
    input.file_ = files.openForReading(path);
    return input;
}

void InputFile::close() {
    if (const std::unique_ptr<ReadableFile> file = std::move(file_)) {
        file->close();
    }
}

void InputFile::keep(const char* bytes, std::size_t count) {
    try {
        field_.append(bytes, count);
    } catch (const std::bad_alloc&) {
        throw RunError(ErrorNumber::OutOfStringSpace, Operation::ReadField);
    }
}

// Copies the field's run out of the block, before the block changes or the
// field stops being one run.
void InputFile::keepRun() {
    if (runLength_ > 0) {
        keep(buffer_.data() + runStart_, runLength_);
        runLength_ = 0;
    }
}

// Makes a byte available at the read position; false at the end.
bool InputFile::fill() {
    if (position_ < blockLength_) {
        return true;
    }
    if (endOfFile_) {
        return false;
    }
    keepRun();
    blockStart_ += blockLength_;
    position_ = 0;
    blockLength_ = 0;
    if (!ctrlZSeen_) {
        const std::size_t count = file_->read(std::span(buffer_.data(), blockSize_));
        // Cut at the first Ctrl-Z here, so that no scan has to look for it.
        const void* found = std::memchr(buffer_.data(), ctrlZ, count);
        ctrlZSeen_ = found != nullptr;
        blockLength_ = found != nullptr ? static_cast<const char*>(found) - buffer_.data() : count;
    }
    markUnquotedStops(buffer_.data(), blockLength_, stops_.data());
    if (blockLength_ == 0) {
        endOfFile_ = true;
        return false;
    }
    return true;
}

void InputFile::collect(std::size_t from, std::size_t to) {
    const std::size_t count = to - from;
    if (count == 0 || fieldTooLong_) {
        return;
    }
    if (field_.size() + runLength_ + count > maxFieldLength) {
        if (!passOverLongField_) {
            throw RunError(ErrorNumber::IllegalFunctionCall, Operation::ReadField);
        }
        fieldTooLong_ = true;
        field_.clear();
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

// The bytes collected; a view into the block when they are still one run of it.
std::string_view InputFile::collected() {
    if (field_.empty()) {
        const std::string_view run(buffer_.data() + runStart_, runLength_);
        runLength_ = 0;
        return run;
    }
    keepRun();
    try {
        field_.reserve(field_.size() + fieldPadding);
    } catch (const std::bad_alloc&) {
        throw RunError(ErrorNumber::OutOfStringSpace, Operation::ReadField);
    }
    return field_;
}

// A loop of its own for runs of empty fields, each one or two bytes: read
// one by one they would cost a call each.
void InputFile::passOverEmptyFieldsInBlock() {
    const char* bytes = buffer_.data();
    const std::size_t end = blockLength_;
    std::size_t at = position_;
    // Just past a line end at `from`; `end` when its LF may come with the next block.
    const auto afterLineEnd = [bytes, end](std::size_t from) {
        if (from + 1 >= end) {
            return end;
        }
        return from + (bytes[from + 1] == '\n' ? 2 : 1);
    };
    for (;;) {
        std::size_t next = end;
        if (bytes[at] == ',') {
            next = at + 1;
        } else if (bytes[at] == '\r') {
            next = afterLineEnd(at);
        } else if (bytes[at] == '"' && at + 1 < end && bytes[at + 1] == '"') {
            // Nothing quoted; the spaces after it, and a comma or a line end.
            std::size_t after = findNonSpace(bytes, at + 2, end);
            if (after < end && bytes[after] == ',') {
                ++after;
            } else if (after < end && bytes[after] == '\r') {
                after = afterLineEnd(after);
            }
            next = after;
        }
        if (next >= end) {
            return;  // not empty, or its end not yet read
        }
        at = next;
        position_ = at;
    }
}

// False when the end comes first.
bool InputFile::skipSpaces() {
    while (fill()) {
        position_ = findNonSpace(buffer_.data(), position_, blockLength_);
        if (position_ < blockLength_) {
            return true;
        }
    }
    return false;
}

// After a CR: an LF belongs to it; anything else starts the next read.
void InputFile::finishLineEnd() {
    if (fill() && buffer_[position_] == '\n') {
        ++position_;
    }
}

void InputFile::readQuoted() {
    for (;;) {
        if (!fill()) {
            return;
        }
        const std::size_t stop =
            findStopByte(buffer_.data(), position_, blockLength_, StopSet::Quoted);
        collect(position_, stop);
        position_ = stop;
        if (stop == blockLength_) {
            continue;
        }
        ++position_;
        if (buffer_[stop] == '"') {
            break;
        }
        // A NUL: dropped, and so are the NULs right after it.
        position_ = skipRun(buffer_.data(), position_, blockLength_, '\0');
    }
    if (!skipSpaces()) {
        return;
    }
    if (buffer_[position_] == ',') {
        ++position_;
    } else if (buffer_[position_] == '\r') {
        ++position_;
        finishLineEnd();
    }
    // Any other byte begins the next field.
}

void InputFile::readUnquoted() {
    // An LF, the LFs right after it and one CR after those are dropped
    // without ending the field.
    bool afterLineFeed = false;
    for (;;) {
        if (!fill()) {
            return;
        }
        if (afterLineFeed) {
            position_ = skipRun(buffer_.data(), position_, blockLength_, '\n');
            if (position_ == blockLength_) {
                continue;
            }
            afterLineFeed = false;
            if (buffer_[position_] == '\r') {
                ++position_;
                continue;
            }
        }
        const std::size_t stop = nextMarkedStop(stops_.data(), position_);
        collect(position_, stop);
        position_ = stop;
        if (stop == blockLength_) {
            continue;
        }
        ++position_;
        switch (buffer_[stop]) {
            case ',':
                return;
            case '\r':
                finishLineEnd();
                return;
            case '\n':
                afterLineFeed = true;
                break;
            default:  // a NUL: dropped, and so are the NULs right after it
                position_ = skipRun(buffer_.data(), position_, blockLength_, '\0');
                break;
        }
    }
}

// Both reads: false when nothing but spaces is left before the end. (A bool
// and a view rather than an optional: copying an optional here cost more than
// reading the field.)
bool InputFile::nextField(bool passOverLongField, std::string_view& value) {
    fieldTooLong_ = false;
    if (fieldInBlock(value)) {
        return true;
    }
    field_.clear();
    runLength_ = 0;
    passOverLongField_ = passOverLongField;
    if (!skipSpaces()) {
        return false;
    }
    if (buffer_[position_] == '"') {
        ++position_;
        readQuoted();
        value = collected();
    } else {
        readUnquoted();
        value = unquotedValue(collected());
    }
    return true;
}

// Line feeds and no carriage return in the bytes read last: a file written
// with LF line ends, which DOS text reads as one long field. At the end the
// block is empty, but it still holds what the last read brought, and the
// whole of a file that one read took.
bool InputFile::lineFeedsOnly() const {
    const std::size_t length =
        blockLength_ > 0
            ? blockLength_
            : static_cast<std::size_t>(std::min<std::uint64_t>(blockStart_, blockSize_));
    return std::memchr(buffer_.data(), '\n', length) != nullptr &&
           std::memchr(buffer_.data(), '\r', length) == nullptr;
}

std::string_view InputFile::readField() {
    std::string_view value;
    if (!nextField(false, value)) {
        if (lineFeedsOnly()) {
            throw RunError(ErrorNumber::InputPastEndOfFile, Operation::ReadField,
                           FailureCause::LineFeedsOnly);
        }
        throw RunError(ErrorNumber::InputPastEndOfFile, Operation::ReadField,
                       FailureCause::TooFewFields, fieldsRead_);
    }
    ++fieldsRead_;
    return value;
}

}  // namespace bramwick
