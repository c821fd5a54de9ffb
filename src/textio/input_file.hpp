#pragma once
// The field reader: a text file handed out one field at a time. A field is
// normally one line without its line end, leading blanks and trailing spaces;
// a comma ends it early and a double quote opens a field that runs to the next
// one. A Ctrl-Z byte ends the file.

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/file_system.hpp"

namespace bramwick {

// The longest field that can be read: one less than the longest string.
inline constexpr std::size_t maxFieldLength = 32766;

struct InputFile {
    std::unique_ptr<ReadableFile> file;
    std::vector<char> block;      // the bytes read last, up to the first Ctrl-Z
    std::size_t blockLength = 0;  // bytes of block in use
    std::size_t position = 0;     // next byte of block to take
    bool endOfFile = false;       // the end has been met; never cleared
    bool ctrlZSeen = false;       // block ends at a Ctrl-Z: nothing more is read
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
};

InputFile openInput(FileSystem& files, std::string_view path);

// True when no byte can be taken before the end; consumes nothing.
bool atEndOfFile(InputFile& input);

// The next field's value, valid until the next call on this file.
std::string_view readField(InputFile& input);

// The read of the caller log, where one odd entry must not end the run: no
// value when nothing but spaces was left before the end (which is then
// reached), or when the field was longer than maxFieldLength (it is passed
// over whole, and the next read begins after it).
std::optional<std::string_view> readLogField(InputFile& input);

void closeInput(InputFile& input);

}  // namespace bramwick
