#pragma once
// The field reader: a text file, or a stretch of one, handed out one field
// at a time. A field is normally one line without its line end, leading blanks
// and trailing spaces; a comma ends it early and a double quote opens a field
// that runs to the next one. A Ctrl-Z byte ends the text.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/file_system.hpp"
#include "textio/byte_scan.hpp"

namespace bramwick {

// The longest field that can be read: one less than the longest string.
inline constexpr std::size_t maxFieldLength = 32766;

// The bytes read at a time: few reads even for a large file, while the
// memory held stays one block.
inline constexpr std::size_t inputBlockSize = 64 * 1024;

class InputFile {
  public:
    // A file, or a stretch of one that a ReadableFile gives, read in blocks
    // of at most `blockSize` bytes.
    explicit InputFile(std::unique_ptr<ReadableFile> file, std::size_t blockSize = inputBlockSize);

    // The next field's value, valid until the next read and followed by
    // fieldPadding readable bytes. Past the end: "Input past end of file",
    // with the number of fields read before (or the cause LineFeedsOnly).
    std::string_view readField();

    // The read of the caller log, where one odd entry must not end the run:
    // nothing when only spaces were left before the end (which is then
    // reached), or when the field was longer than maxFieldLength (it is
    // passed over whole, and the next read begins after it). Otherwise as
    // readField.
    std::optional<std::string_view> next();

    // Passes over the empty fields that come next inside the block read (a
    // comma, a line end, a pair of double quotes with what ends them): for a
    // reader that wants only fields with something in them. Reads nothing.
    void passOverEmptyFields() {
        const char first = buffer_[position_];  // past the end, a byte of the padding
        if (position_ < blockLength_ && (first == ',' || first == '\r' || first == '"')) {
            passOverEmptyFieldsInBlock();
        }
    }

    // True when no byte can be taken before the end; consumes nothing.
    bool atEndOfFile() { return position_ >= blockLength_ && !fill(); }

    // True once a read has met the end: the last field may go on in bytes
    // that the reader has not got, unless the end is a Ctrl-Z.
    bool endMet() const { return endOfFile_; }
    // True once the bytes have ended at a Ctrl-Z: the text ends there.
    bool endsAtCtrlZ() const { return ctrlZSeen_; }

    // The offset from the first byte of the next byte to be taken.
    std::uint64_t offset() const { return blockStart_ + position_; }

    // Hands the file back; the reader is not used afterwards.
    void close();

  private:
    friend InputFile openInput(FileSystem& files, std::string_view path);

    void passOverEmptyFieldsInBlock();
    bool fill();
    void keepRun();
    void keep(const char* bytes, std::size_t count);
    void collect(std::size_t from, std::size_t to);
    std::string_view collected();
    bool skipSpaces();
    void finishLineEnd();
    void readQuoted();
    void readUnquoted();
    bool nextField(bool passOverLongField, std::string_view& value);
    bool lineFeedsOnly() const;
    bool fieldInBlock(std::string_view& value);
    bool quotedInBlock(std::size_t open, std::string_view& value);

    std::unique_ptr<ReadableFile> file_;
    // The bytes taken last, up to the first Ctrl-Z, followed by padding.
    std::vector<char> buffer_;
    std::size_t blockSize_;
    std::size_t blockLength_ = 0;
    // The unquoted stops of the block's first blockLength_ bytes, one bit per
    // byte, always with the mark at blockLength_ that ends every search.
    std::vector<std::uint64_t> stops_;
    std::size_t position_ = 0;      // next byte of the block to take
    std::uint64_t blockStart_ = 0;  // offset of the block's first byte
    bool endOfFile_ = false;        // never cleared
    bool ctrlZSeen_ = false;        // the block ends at a Ctrl-Z: nothing more is taken
    // The field being read is field_ followed by the run of runLength_ bytes
    // of the block at runStart_. The run is copied into field_ only when the
    // field leaves it (a dropped byte, a new block), so a field inside one
    // block costs no copy.
    std::string field_;
    std::size_t runStart_ = 0;
    std::size_t runLength_ = 0;
    // A caller-log read passes over a field longer than maxFieldLength
    // instead of failing: from the byte that makes it too long, nothing more
    // is kept.
    bool passOverLongField_ = false;
    bool fieldTooLong_ = false;
    std::size_t fieldsRead_ = 0;  // by readField
};

// Opens the file at `path` for reading field by field.
InputFile openInput(FileSystem& files, std::string_view path);

// An unquoted field's collected bytes without their leading blanks and
// trailing spaces; or, when they begin with a double quote after the blanks,
// what follows it up to the next one.
inline std::string_view unquotedValue(std::string_view bytes) {
    std::size_t first = 0;
    while (first < bytes.size() && (bytes[first] == ' ' || bytes[first] == '\t')) {
        ++first;
    }
    bytes.remove_prefix(first);
    if (!bytes.empty() && bytes.front() == '"') {
        bytes.remove_prefix(1);
        return bytes.substr(0, bytes.find('"'));
    }
    std::size_t length = bytes.size();
    while (length > 0 && bytes[length - 1] == ' ') {
        --length;
    }
    return bytes.substr(0, length);
}

// The usual fields, read inline without the general rules: one that ends
// inside the current block at a comma or a line end, unquoted or quoted; a
// view straight into the block. False, and nothing taken, for any other.
inline bool InputFile::fieldInBlock(std::string_view& value) {
    const char* bytes = buffer_.data();
    const std::size_t end = blockLength_;
    // A space is no stop, so the search for the field's end need not wait
    // for its start: one field's end leads straight to the next one's.
    // A look at the first byte before any search (past the end it is one of
    // the padding): most fields begin without a space, and an empty one ends
    // at once. What a short field costs is the searches made one after another.
    const char first = bytes[position_];
    if (first == ',' && position_ < end) {
        value = std::string_view(bytes + position_, std::size_t{0});
        ++position_;
        return true;
    }
    if (first == '\r' && position_ + 1 < end) {
        value = std::string_view(bytes + position_, std::size_t{0});
        position_ += bytes[position_ + 1] == '\n' ? 2 : 1;
        return true;
    }
    std::size_t stop = nearMarkedStop(stops_.data(), position_);
    const std::size_t start = first == ' ' ? findNonSpace(bytes, position_, end) : position_;
    if (start >= end) {
        return false;
    }
    if (bytes[start] == '"') {
        return quotedInBlock(start + 1, value);
    }
    if (stop == noNearStop) {
        stop = farMarkedStop(stops_.data(), position_);
    }
    if (stop == end || stop - start > maxFieldLength) {
        return false;
    }
    std::size_t next = stop + 1;
    if (bytes[stop] == '\r') {
        if (next == end) {
            return false;  // its LF may come with the next block
        }
        if (bytes[next] == '\n') {
            ++next;
        }
    } else if (bytes[stop] != ',') {
        return false;  // an LF or a NUL, which are dropped
    }
    position_ = next;
    value = unquotedValue(std::string_view(bytes + start, stop - start));
    return true;
}

// A quoted field from just after its opening quote: its bytes up to the
// closing one, then spaces and a comma or a line end, all in the block.
inline bool InputFile::quotedInBlock(std::size_t open, std::string_view& value) {
    const char* bytes = buffer_.data();
    const std::size_t end = blockLength_;
    // Past the end of the block, a byte of its padding may pass for a quote
    // or a space; what it leads to is then at or past the end.
    const std::size_t close =
        bytes[open] == '"' ? open : findStopByte(bytes, open, end, StopSet::Quoted);
    if (close >= end || bytes[close] != '"' || close - open > maxFieldLength) {
        return false;  // a NUL, which is dropped, or the end of the block
    }
    std::size_t next = bytes[close + 1] == ' ' ? findNonSpace(bytes, close + 1, end) : close + 1;
    if (next >= end) {
        return false;  // what follows may come with the next block
    }
    if (bytes[next] == ',') {
        ++next;
    } else if (bytes[next] == '\r') {
        if (++next == end) {
            return false;
        }
        if (bytes[next] == '\n') {
            ++next;
        }
    }
    position_ = next;
    value = std::string_view(bytes + open, close - open);
    return true;
}

inline std::optional<std::string_view> InputFile::next() {
    std::string_view value;
    if (fieldInBlock(value)) {
        return value;
    }
    if (!nextField(true, value) || fieldTooLong_) {
        return std::nullopt;
    }
    return value;
}

}  // namespace bramwick
