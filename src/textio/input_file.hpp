#pragma once
// The field reader: a text file handed out one field at a time. A field is
// normally one line without its line end, leading blanks and trailing spaces;
// a comma ends it early and a double quote opens a field that runs to the next
// one. A Ctrl-Z byte ends the file.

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

// At least this many bytes (of any content) can be read past the end of every
// value handed out, so that a search in it may take 16 bytes at a time.
inline constexpr std::size_t fieldPadding = 16;

struct InputFile {
    std::unique_ptr<ReadableFile> file;
    std::vector<char> block;  // the bytes read last, up to the first Ctrl-Z; then padding
    // The unquoted stops of block[0, blockLength), one bit per byte, always
    // with the mark at blockLength that ends every search.
    std::vector<std::uint64_t> stops;
    std::size_t blockLength = 0;   // bytes of block in use
    std::size_t position = 0;      // next byte of block to take
    std::uint64_t blockStart = 0;  // offset in the file of block[0]
    bool endOfFile = false;        // the end has been met; never cleared
    bool ctrlZSeen = false;        // block ends at a Ctrl-Z: nothing more is read
    // The field being read is `field` followed by the run of `runLength` bytes
    // of block at `runStart`. The run is copied into `field` only when the field
    // leaves it (a dropped byte, a new block), so a field inside one block
    // costs no copy.
    std::string field;
    std::size_t runStart = 0;
    std::size_t runLength = 0;
    // A caller-log read passes over a field longer than maxFieldLength instead
    // of failing: from the byte that makes it too long, nothing more is kept.
    bool passOverLongField = false;
    bool fieldTooLong = false;
    bool noLogField = false;  // the last caller-log read gave no value
};

InputFile openInput(FileSystem& files, std::string_view path);
// The bytes read at a time: few reads even for a large file, while the
// memory held stays one block.
inline constexpr std::size_t inputBlockSize = 64 * 1024;

// The same over a file opened already, read in blocks of at most
// `blockSize` bytes (a file known to be short needs no larger one).
InputFile openInput(std::unique_ptr<ReadableFile> file, std::size_t blockSize = inputBlockSize);

// The offset in the file of the next byte to be taken.
inline std::uint64_t readOffset(const InputFile& input) {
    return input.blockStart + input.position;
}

// True when no byte can be taken before the end; consumes nothing.
inline bool atEndOfFile(InputFile& input);

// The next field's value, valid until the next call on this file and
// followed by fieldPadding readable bytes.
std::string_view readField(InputFile& input);

// The read of the caller log, where one odd entry must not end the run: no
// value when nothing but spaces was left before the end (which is then
// reached), or when the field was longer than maxFieldLength (it is passed
// over whole, and the next read begins after it).
inline std::optional<std::string_view> readLogField(InputFile& input);

void closeInput(InputFile& input);

// The caller log's common case, inline in the scan: a field read costs about
// as much as a call, so the calls are kept for the rest.
namespace detail {

// Reads the next block once the current one is used up; false at the end.
bool fillBlock(InputFile& input);

// readLogField for every field that fieldInBlock leaves: the value comes
// back in registers and its absence in noLogField, where an optional would
// go through memory.
std::string_view nextLogField(InputFile& input);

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

// The usual field, unquoted and ended by a comma or a line end inside the
// current block, read without the general rules: a view straight into the
// block. False, and nothing taken, for any other field.
inline bool fieldInBlock(InputFile& input, std::string_view& value) {
    const char* bytes = input.block.data();
    const std::size_t end = input.blockLength;
    // A space is no stop, so the search for the field's end need not wait for
    // its start: one field's end leads straight to the next one's.
    const std::size_t stop = nextMarkedStop(input.stops.data(), input.position);
    if (stop == end) {
        return false;
    }
    const std::size_t start = findNonSpace(bytes, input.position, stop);
    if (bytes[start] == '"' || stop - start > maxFieldLength) {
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
    input.position = next;
    value = unquotedValue(std::string_view(bytes + start, stop - start));
    return true;
}

}  // namespace detail

inline bool atEndOfFile(InputFile& input) {
    return input.position >= input.blockLength && !detail::fillBlock(input);
}

inline std::optional<std::string_view> readLogField(InputFile& input) {
    std::string_view value;
    if (detail::fieldInBlock(input, value)) {
        return value;
    }
    value = detail::nextLogField(input);
    if (input.noLogField) {
        return std::nullopt;
    }
    return value;
}

}  // namespace bramwick
