#include "textio/input_file.hpp"

#include <new>
#include <utility>

#include "platform/run_error.hpp"

namespace bramwick {

namespace {

constexpr char ctrlZ = 0x1A;

FieldKernel newKernel() {
    try {
        return FieldKernel();
    } catch (const std::bad_alloc&) {
        throw RunError(ErrorNumber::OutOfMemory, Operation::OpenForReading);
    }
}

}  // namespace

InputFile::InputFile(std::unique_ptr<ReadableFile> file, std::size_t blockSize)
    : file_(std::move(file)), kernel_(newKernel()), blockSize_(blockSize) {
    try {
        buffer_.resize(blockSize + scanPadding);
    } catch (const std::bad_alloc&) {
        throw RunError(ErrorNumber::OutOfMemory, Operation::OpenForReading);
    }
}

InputFile openInput(FileSystem& files, std::string_view path) {
    // The buffers first: without memory for them, nothing is left open.
    InputFile input(std::unique_ptr<ReadableFile>{});
    input.file_ = files.openForReading(path);
    return input;
}

void InputFile::close() {
    if (const std::unique_ptr<ReadableFile> file = std::move(file_)) {
        file->close();
    }
}

// The next block in place of the one used up. Nothing is read after a
// Ctrl-Z: the text ends there.
void InputFile::fill() {
    const std::size_t count = file_->read(std::span(buffer_.data(), blockSize_));
    blockLength_ = findByte(buffer_.data(), 0, count, ctrlZ);
    ended_ = count == 0 || blockLength_ < count;
    position_ = 0;
    if (count > 0) {
        lastRead_ = blockLength_;
    }
}

bool InputFile::atEndOfFile() {
    while (position_ == blockLength_ && !ended_) {
        fill();
    }
    return position_ == blockLength_;
}

FieldKernel::Stop InputFile::nextField(bool passOverLongField) {
    for (;;) {
        const FieldKernel::Stop stop =
            kernel_.read(buffer_.data(), position_, blockLength_, ended_);
        if (stop == FieldKernel::Stop::Field) {
            position_ = kernel_.next();
        } else {
            position_ = blockLength_;
        }
        if (!passOverLongField && kernel_.tooLong()) {
            throw RunError(ErrorNumber::IllegalFunctionCall, Operation::ReadField);
        }
        if (stop != FieldKernel::Stop::NeedsBytes) {
            return stop;
        }
        fill();
    }
}

// Line feeds and no carriage return in the bytes read last: a file written
// with LF line ends, which DOS text reads as one long field.
bool InputFile::lineFeedsOnly() const {
    return findByte(buffer_.data(), 0, lastRead_, '\n') < lastRead_ &&
           findByte(buffer_.data(), 0, lastRead_, '\r') == lastRead_;
}

std::string_view InputFile::readField() {
    if (nextField(false) == FieldKernel::Stop::NoField) {
        if (lineFeedsOnly()) {
            throw RunError(ErrorNumber::InputPastEndOfFile, Operation::ReadField,
                           FailureCause::LineFeedsOnly);
        }
        throw RunError(ErrorNumber::InputPastEndOfFile, Operation::ReadField,
                       FailureCause::TooFewFields, fieldsRead_);
    }
    ++fieldsRead_;
    return kernel_.value();
}

std::optional<std::string_view> InputFile::next() {
    if (nextField(true) == FieldKernel::Stop::NoField || kernel_.tooLong()) {
        return std::nullopt;
    }
    return kernel_.value();
}

}  // namespace bramwick
