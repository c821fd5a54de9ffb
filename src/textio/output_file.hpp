#pragma once
// The line writer: a text file written item by item, each item followed by a
// separator (nothing, spaces to the next print zone, or CR LF). The file
// replaces its target as a whole, and only when close() succeeds.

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

class OutputFile {
  public:
    OutputFile(FileSystem& files, std::string_view path);

    void writeString(std::string_view text, ItemSeparator separator);

    // numberText of the value and one space, as one item.
    void writeNumber(float value, ItemSeparator separator);

    // Writes out the buffer and puts the file in its target's place. Closing a
    // file that is not open does nothing.
    void close();

  private:
    void putByte(char byte);
    void flushBuffer();

    // Null once closed or after a failed write: the target then keeps what it held.
    std::unique_ptr<WritableFile> file_;
    std::vector<char> buffer_;
    // Counts the bytes of code 32 or more since the last CR, modulo 256.
    std::uint8_t column_ = 0;
};

}  // namespace bramwick
