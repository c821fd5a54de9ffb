#include "textio/output_file.hpp"

#include <new>
#include <string>

#include "platform/run_error.hpp"
#include "textio/number_text.hpp"

namespace bramwick {

namespace {

constexpr char carriageReturn = 13;
constexpr char lineFeed = 10;

// A write or commit that fails drops the new file at once, so that no later
// closeOutput can put a part of the bytes in the target's place.
class DropUnlessDone {
  public:
    explicit DropUnlessDone(OutputFile& output) : output_(output) {}
    ~DropUnlessDone() {
        if (!done_) {
            output_.file.reset();
        }
    }
    DropUnlessDone(const DropUnlessDone&) = delete;
    DropUnlessDone& operator=(const DropUnlessDone&) = delete;

    void done() { done_ = true; }

  private:
    OutputFile& output_;
    bool done_ = false;
};

void flushBuffer(OutputFile& output) {
    if (output.buffer.empty()) {
        return;
    }
    DropUnlessDone guard(output);
    output.file->write(output.buffer);
    guard.done();
    output.buffer.clear();
}

void putByte(OutputFile& output, char byte) {
    if (output.buffer.size() == outputBufferSize) {
        flushBuffer(output);
    }
    output.buffer.push_back(byte);
    if (byte == carriageReturn) {
        output.column = 0;
    } else if (static_cast<unsigned char>(byte) >= 32) {
        ++output.column;  // wraps after 255, as the 8-bit counter did
    }
}

void putBytes(OutputFile& output, std::string_view bytes) {
    for (const char byte : bytes) {
        putByte(output, byte);
    }
}

void requireOpen(const OutputFile& output) {
    if (!output.file) {
        throw RunError(ErrorNumber::BadFileNameOrNumber, Operation::WriteBlock);
    }
}

void writeItem(OutputFile& output, std::string_view item, ItemSeparator separator) {
    requireOpen(output);
    putBytes(output, item);
    switch (separator) {
        case ItemSeparator::noSeparator:
            break;
        case ItemSeparator::nextZone: {
            const int spaces = printZoneWidth - output.column % printZoneWidth;
            for (int i = 0; i < spaces; ++i) {
                putByte(output, ' ');
            }
            break;
        }
        case ItemSeparator::lineEnd:
            putByte(output, carriageReturn);
            putByte(output, lineFeed);
            break;
    }
}

}  // namespace

OutputFile openOutput(FileSystem& files, std::string_view path) {
    OutputFile output;
    output.file = files.openForWriting(path);
    try {
        output.buffer.reserve(outputBufferSize);
    } catch (const std::bad_alloc&) {
        throw RunError(ErrorNumber::OutOfMemory, Operation::OpenForWriting);
    }
    return output;
}

void writeString(OutputFile& output, std::string_view text, ItemSeparator separator) {
    writeItem(output, text, separator);
}

void writeNumber(OutputFile& output, float value, ItemSeparator separator) {
    writeItem(output, numberText(value) + " ", separator);
}

void closeOutput(OutputFile& output) {
    if (!output.file) {
        return;
    }
    flushBuffer(output);
    {
        DropUnlessDone guard(output);
        output.file->commit();
        guard.done();
    }
    output.file.reset();
}

}  // namespace bramwick
