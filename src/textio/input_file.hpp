#pragma once
// The field reader: a text file handed out one field at a time, by the rules
// of the field kernel. A Ctrl-Z byte ends the text.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include "platform/file_system.hpp"
#include "textio/field_kernel.hpp"

namespace bramwick {

// The bytes read at a time: few reads even for a large file, while the
// memory held stays one block.
inline constexpr std::size_t inputBlockSize = 64 * 1024;

class InputFile {
  public:
    // A file read in blocks of at most `blockSize` bytes.
    explicit InputFile(std::unique_ptr<ReadableFile> file, std::size_t blockSize = inputBlockSize);

    // The next field's value, valid until the next read and followed by
    // fieldPadding readable bytes. Past the end: "Input past end of file",
    // with the number of fields read before (or the cause LineFeedsOnly).
    std::string_view readField();

    // A field read by the caller log's rules, where one odd entry must not
    // end a run: nothing when only spaces were left before the end (which is
    // then reached), or when the field was longer than maxFieldLength (it is
    // passed over whole, and the next read begins after it). Otherwise as
    // readField. No step of a run reads this way: the scan reads the log
    // through the field kernel, and the tests and the fuzzer hold the two to
    // the same fields.
    std::optional<std::string_view> next();

    // True when no byte can be taken before the end; consumes nothing.
    bool atEndOfFile();

    // Hands the file back; the reader is not used afterwards.
    void close();

  private:
    friend InputFile openInput(FileSystem& files, std::string_view path);

    FieldKernel::Stop nextField(bool passOverLongField);
    void fill();
    bool lineFeedsOnly() const;

    std::unique_ptr<ReadableFile> file_;
    FieldKernel kernel_;
    // The bytes taken last, up to the first Ctrl-Z, followed by padding.
    std::vector<char> buffer_;
    std::size_t blockSize_;
    std::size_t blockLength_ = 0;
    std::size_t position_ = 0;    // next byte of the block to take
    std::size_t lastRead_ = 0;    // bytes that the last read brought, up to a Ctrl-Z
    bool ended_ = false;          // the block is the last: the end of the file, or a Ctrl-Z
    std::size_t fieldsRead_ = 0;  // by readField
};

// Opens the file at `path` for reading field by field.
InputFile openInput(FileSystem& files, std::string_view path);

}  // namespace bramwick
