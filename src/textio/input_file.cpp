#include "textio/input_file.hpp"

#include <array>
#include <cstring>
#include <initializer_list>
#include <new>

#include "platform/run_error.hpp"

namespace bramwick {

namespace {

// Few reads even for a large caller log, while the memory held stays one block.
constexpr std::size_t blockSize = 64 * 1024;
constexpr char ctrlZ = 0x1A;

using StopBytes = std::array<bool, 256>;

constexpr StopBytes stopBytes(std::initializer_list<char> bytes) {
    StopBytes stops{};
    for (char byte : bytes) {
        stops[static_cast<unsigned char>(byte)] = true;
    }
    return stops;
}

// The bytes that interrupt a run of collected bytes.
constexpr StopBytes unquotedStops = stopBytes({',', '\r', '\n', '\0'});
constexpr StopBytes quotedStops = stopBytes({'"', '\0'});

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
    input.position = 0;
    input.blockLength = 0;
    if (!input.ctrlZSeen) {
        const std::size_t count = input.file->read(input.block);
        // Cut at the first Ctrl-Z here, so that no scan has to look for it.
        const void* found = std::memchr(input.block.data(), ctrlZ, count);
        input.ctrlZSeen = found != nullptr;
        input.blockLength = found ? static_cast<const char*>(found) - input.block.data() : count;
    }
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
std::size_t scanTo(const InputFile& input, const StopBytes& stops) {
    const char* bytes = input.block.data();
    std::size_t at = input.position;
    while (at < input.blockLength && !stops[static_cast<unsigned char>(bytes[at])]) {
        ++at;
    }
    return at;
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
    return input.field;
}

// False when the end comes first.
bool skipSpaces(InputFile& input) {
    while (fill(input)) {
        while (input.position < input.blockLength && peek(input) == ' ') {
            ++input.position;
        }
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
        const std::size_t stop = scanTo(input, quotedStops);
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
        const std::size_t stop = scanTo(input, unquotedStops);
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

std::string_view unquotedValue(std::string_view bytes) {
    const std::size_t first = bytes.find_first_not_of(" \t");
    if (first == std::string_view::npos) {
        return {};
    }
    bytes.remove_prefix(first);
    if (bytes.front() == '"') {
        bytes.remove_prefix(1);
        return bytes.substr(0, bytes.find('"'));
    }
    return bytes.substr(0, bytes.find_last_not_of(' ') + 1);
}

// Both reads: no value when nothing but spaces is left before the end.
std::optional<std::string_view> nextField(InputFile& input, bool passOverLongField) {
    input.field.clear();
    input.runLength = 0;
    input.passOverLongField = passOverLongField;
    input.fieldTooLong = false;
    if (!skipSpaces(input)) {
        return std::nullopt;
    }
    if (peek(input) == '"') {
        ++input.position;
        readQuoted(input);
        return collected(input);
    }
    readUnquoted(input);
    return unquotedValue(collected(input));
}

}  // namespace

InputFile openInput(FileSystem& files, std::string_view path) {
    InputFile input;
    try {
        input.block.resize(blockSize);
    } catch (const std::bad_alloc&) {
        throw RunError(ErrorNumber::OutOfMemory, Operation::OpenForReading);
    }
    input.file = files.openForReading(path);
    return input;
}

bool atEndOfFile(InputFile& input) {
    return !fill(input);
}

std::string_view readField(InputFile& input) {
    const std::optional<std::string_view> value = nextField(input, false);
    if (!value) {
        throw RunError(ErrorNumber::InputPastEndOfFile, Operation::ReadField);
    }
    return *value;
}

std::optional<std::string_view> readLogField(InputFile& input) {
    const std::optional<std::string_view> value = nextField(input, true);
    if (input.fieldTooLong) {
        return std::nullopt;
    }
    return value;
}

void closeInput(InputFile& input) {
    if (const std::unique_ptr<ReadableFile> file = std::move(input.file)) {
        file->close();
    }
}

}  // namespace bramwick
