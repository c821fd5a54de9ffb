#pragma once
// The line writer: a text file written item by item, each item followed by a
// separator (nothing, spaces to the next print zone, or CR LF). The file
// replaces its target as a whole, and only when closeOutput() succeeds.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "platform/file_system.hpp"

namespace bramwick {

enum class ItemSeparator { noSeparator, nextZone, lineEnd };

inline constexpr int printZoneWidth = 14;

// Bytes held before they go to the file in one write.
inline constexpr std::size_t outputBufferSize = 64 * 1024;

struct OutputFile {
    // Null once closed or after a failed write: the target then keeps what it held.
    std::unique_ptr<WritableFile> file;
    std::vector<char> buffer;
    // Counts the bytes of code 32 or more since the last CR, modulo 256.
    std::uint8_t column = 0;
};

OutputFile openOutput(FileSystem& files, std::string_view path);

void writeString(OutputFile& output, std::string_view text, ItemSeparator separator);

// numberText of the value and one space, as one item.
void writeNumber(OutputFile& output, float value, ItemSeparator separator);

// Writes out the buffer and puts the file in its target's place. Closing a
// file that is not open does nothing.
void closeOutput(OutputFile& output);

}  // namespace bramwick
