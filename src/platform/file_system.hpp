#pragma once
// The file system seam: files opened by DOS path and read in blocks. Every
// failure is raised as a RunError whose number the implementation has mapped
// from the platform's own error, in one place.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <system_error>

#include "platform/run_error.hpp"

namespace bramwick {

class ReadableFile {
  public:
    virtual ~ReadableFile() = default;  // releases the file if close() was not called; never throws

    // Reads up to buffer.size() bytes; returns 0 only at the physical end of the file.
    virtual std::size_t read(std::span<char> buffer) = 0;
    virtual void close() = 0;

    // True for a file whose bytes stay where they are (a regular file): it can
    // also be read at any offset, from several threads at once.
    virtual bool readsAtOffsets() const { return false; }
    // Reads up to buffer.size() bytes from `offset` on; returns 0 only at the
    // end. Where readsAtOffsets() is true; it may move the position of read(),
    // so a reader keeps to one of the two.
    virtual std::size_t readAt(std::span<char> buffer, std::uint64_t offset) {
        static_cast<void>(buffer);
        static_cast<void>(offset);
        throw RunError(ErrorNumber::DeviceIoError, Operation::ReadBlock);
    }
    // Where readsAtOffsets() is true: how long the file was when it was
    // opened. A reader at offsets plans over these bytes only, and reads
    // what was added since from start to end.
    virtual std::uint64_t sizeWhenOpened() const { return 0; }
    // Where readsAtOffsets() is true: how long the file is now, asked again.
    virtual std::uint64_t currentSize() const { return sizeWhenOpened(); }
};

// A file being written to replace (or create) its target as a whole: the bytes
// go to a new file beside the target, and only commit() puts them in its place.
class WritableFile {
  public:
    // Without commit(): the new file is removed and the target keeps what it held.
    virtual ~WritableFile() = default;

    // Stores all the bytes, or raises a RunError (a short write is "Disk full").
    virtual void write(std::span<const char> bytes) = 0;
    // Makes the bytes durable and puts the new file in the target's place.
    virtual void commit() = 0;
};

class FileSystem {
  public:
    virtual ~FileSystem() = default;

    // Opens an existing file for reading; nothing is created.
    virtual std::unique_ptr<ReadableFile> openForReading(std::string_view dosPath) = 0;

    // Opens a file to replace the file of that path as a whole, or to create it.
    virtual std::unique_ptr<WritableFile> openForWriting(std::string_view dosPath) = 0;

    // For the line that says more of a failure: where the path leads (the
    // current directory and the drive worked in, names as written), and the
    // platform's own words for why a call on it failed (empty where the
    // failure has no cause of the platform's). Neither checks or opens anything.
    virtual std::string completedPath(std::string_view dosPath) const {
        return std::string(dosPath);
    }
    // Whether the path leads to a folder that is there, as the platform
    // follows paths (DOS letter case too), for the lines that tell of a
    // folder in bramwick.cfg. Opens no file and raises nothing: a path that
    // cannot be followed leads to no folder.
    virtual bool namesFolder(std::string_view dosPath) const {
        static_cast<void>(dosPath);
        return false;
    }
    virtual std::string failureReason(const RunError& error, std::string_view dosPath) const {
        switch (error.cause()) {
            case FailureCause::SystemError:
                return std::generic_category().message(static_cast<int>(error.systemError()));
            case FailureCause::MissingDrive:
                return "no drive " + std::string(dosPath.substr(0, 2)) + " here";
            case FailureCause::HeldOpen:
                return "held open by another program";
            default:
                return {};
        }
    }
};

}  // namespace bramwick
