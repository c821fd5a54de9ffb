/*
 * Collects the bytes of each item in a buffer and hands them to the file in blocks; closing writes
 * the rest and commits. Text, numbers and separators all pass through putByte, which keeps the
 * print column and empties a full buffer. A failed write or commit leaves file_ null, after which
 * writeString raises an error and close does nothing.
 */
#include "textio/output_file.hpp"

#include <new>
#include <string>

#include "platform/run_error.hpp"
#include "textio/value_text.hpp"

namespace bramwick {

namespace {

constexpr char carriageReturn = 13;
constexpr char lineFeed = 10;

// A write or commit that fails drops the new file at once, so that no later
// close() can put a part of the bytes in the target's place.
class DropUnlessDone {
  public:
    explicit DropUnlessDone(std::unique_ptr<WritableFile>& file) : file_(file) {}
    ~DropUnlessDone() {
        if (!done_) {
            file_.reset();
        }
    }
    DropUnlessDone(const DropUnlessDone&) = delete;
    DropUnlessDone& operator=(const DropUnlessDone&) = delete;

    void done() { done_ = true; }

  private:
    std::unique_ptr<WritableFile>& file_;
    bool done_ = false;
};

}  // namespace

OutputFile::OutputFile(FileSystem& files, std::string_view path)
    : file_(files.openForWriting(path)) {
    try {
        buffer_.reserve(outputBufferSize);
    } catch (const std::bad_alloc&) {
        throw RunError(ErrorNumber::OutOfMemory, Operation::OpenForWriting);
    }
}

void OutputFile::writeString(std::string_view text, ItemSeparator separator) {
    if (!file_) {
        throw RunError(ErrorNumber::BadFileNameOrNumber, Operation::WriteBlock);
    }
    for (const char byte : text) {
        putByte(byte);
    }
    switch (separator) {
        case ItemSeparator::noSeparator:
            break;
        case ItemSeparator::nextZone: {
            // Gives 1 to 14 spaces: column 5 needs 9, while column 14, already at a zone's start,
            // gets a whole zone of 14.
            const int spaces = printZoneWidth - column_ % printZoneWidth;
            for (int i = 0; i < spaces; ++i) {
                putByte(' ');
            }
            break;
        }
        case ItemSeparator::lineEnd:
            // The CR sets the column to 0 and the LF, being below 32, leaves it there.
            putByte(carriageReturn);
            putByte(lineFeed);
            break;
    }
}

void OutputFile::writeNumber(float value, ItemSeparator separator) {
    writeString(numberText(value) + " ", separator);
}

void OutputFile::close() {
    if (!file_) {
        return;
    }
    // The remaining bytes must be written before the commit; if this throws, file_ is already null
    // and the commit is never reached.
    flushBuffer();
    {
        DropUnlessDone guard(file_);
        file_->commit();
        guard.done();
    }
    file_.reset();
}

void OutputFile::putByte(char byte) {
    // Emptied before the push, so the buffer never outgrows the room reserved by the constructor.
    if (buffer_.size() == outputBufferSize) {
        flushBuffer();
    }
    buffer_.push_back(byte);
    if (byte == carriageReturn) {
        column_ = 0;
    } else if (static_cast<unsigned char>(byte) >= 32) {
        ++column_;  // wraps after 255: the print zones count from an 8-bit column
    }
}

void OutputFile::flushBuffer() {
    if (buffer_.empty()) {
        return;
    }
    DropUnlessDone guard(file_);
    file_->write(buffer_);
    guard.done();
    buffer_.clear();
}

}  // namespace bramwick
