// Arbitrary bytes read as bramwick.cfg is read (fields until a read fails)
// and as the caller log is read (fields until the end), in reads of two
// sizes. The reader must give exactly the fields of its literal model (whose
// values hold no NUL, and no CR, LF or comma where unquoted), and a Ctrl-Z
// must end the file: nothing after it changes what is read.

#include <cstddef>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz_check.hpp"
#include "literal_field_reader.hpp"
#include "support/memory_file_system.hpp"
#include "textio/input_file.hpp"

namespace bramwick::fuzz {
namespace {

// Fields in order (none: a log read that gave no value), then the failure
// that ended the reads, if one did.
struct Outcome {
    std::vector<std::optional<std::string>> fields;
    std::optional<ErrorNumber> failure;
    bool operator==(const Outcome&) const = default;
};

constexpr const char* path = "FILE.TXT";

void requireValueProperties(const LiteralField& field) {
    FUZZ_CHECK(field.value.find('\0') == std::string::npos);
    if (!field.quoted) {
        FUZZ_CHECK(field.value.find_first_of(std::string_view("\r\n,", 3)) == std::string::npos);
    }
}

Outcome modelAsSettings(std::string_view bytes) {
    LiteralFieldReader reader(bytes);
    Outcome outcome;
    for (;;) {
        const std::optional<LiteralField> field = reader.readField();
        if (!field) {
            outcome.failure = ErrorNumber::InputPastEndOfFile;
            return outcome;
        }
        if (field->tooLong) {
            outcome.failure = ErrorNumber::IllegalFunctionCall;
            return outcome;
        }
        requireValueProperties(*field);
        outcome.fields.emplace_back(field->value);
    }
}

Outcome modelAsLog(std::string_view bytes) {
    LiteralFieldReader reader(bytes);
    Outcome outcome;
    while (!reader.atEndOfFile()) {
        const std::optional<LiteralField> field = reader.readField();
        if (field && !field->tooLong) {
            requireValueProperties(*field);
            outcome.fields.emplace_back(field->value);
        } else {
            outcome.fields.emplace_back(std::nullopt);
        }
    }
    return outcome;
}

Outcome readAsSettings(std::string_view bytes, std::size_t chunk) {
    testing::MemoryFileSystem files;
    files.addFile(path, std::string(bytes));
    files.setReadChunk(chunk);
    Outcome outcome;
    outcome.failure = failureOf([&] {
        InputFile input = openInput(files, path);
        for (;;) {
            outcome.fields.emplace_back(std::string(input.readField()));
        }
    });
    FUZZ_CHECK(files.openFiles() == 0);
    return outcome;
}

Outcome readAsLog(std::string_view bytes, std::size_t chunk) {
    testing::MemoryFileSystem files;
    files.addFile(path, std::string(bytes));
    files.setReadChunk(chunk);
    Outcome outcome;
    outcome.failure = failureOf([&] {
        InputFile input = openInput(files, path);
        while (!input.atEndOfFile()) {
            const std::optional<std::string_view> field = input.next();
            outcome.fields.emplace_back(field ? std::optional<std::string>(*field) : std::nullopt);
        }
        input.close();
    });
    FUZZ_CHECK(files.openFiles() == 0);
    return outcome;
}

// A first byte of 0xFF puts a run of bytes in the middle of the input, of a
// length the second byte sets: from a little below the longest field to
// beyond the reader's blocks of 64 KiB, so that the length limit, many blocks
// and whole blocks are reached too.
bool lengthened(const std::uint8_t* data, std::size_t size) {
    return size > 1 && data[0] == 0xFF;
}

std::string contentOf(const std::uint8_t* data, std::size_t size) {
    std::string bytes(reinterpret_cast<const char*>(data), size);
    if (lengthened(data, size)) {
        bytes.insert(size / 2, maxFieldLength - 256 + 300 * std::size_t{data[1]}, 'x');
    }
    return bytes;
}

}  // namespace
}  // namespace bramwick::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace bramwick::fuzz;
    const std::string bytes = contentOf(data, size);
    // Small reads put block ends everywhere; fewer of them in a lengthened input.
    const std::size_t smallChunk =
        (size > 0 ? 1 + data[0] % 16 : 1) * (lengthened(data, size) ? 61 : 1);

    const Outcome settings = modelAsSettings(bytes);
    const Outcome log = modelAsLog(bytes);
    for (const std::size_t chunk : {std::numeric_limits<std::size_t>::max(), smallChunk}) {
        FUZZ_CHECK(readAsSettings(bytes, chunk) == settings);
        FUZZ_CHECK(readAsLog(bytes, chunk) == log);
    }
    FUZZ_CHECK(!log.failure);

    const std::size_t ctrlZ = bytes.find('\x1a');
    if (ctrlZ != std::string::npos) {
        const std::string_view before = std::string_view(bytes).substr(0, ctrlZ);
        FUZZ_CHECK(readAsSettings(before, smallChunk) == settings);
        FUZZ_CHECK(readAsLog(before, smallChunk) == log);
    }
    requireNoComplaintFromTheFakes();
    return 0;
}
