#pragma once
// The file system seam: files opened by DOS path and read in blocks. Every
// failure is raised as a RunError whose number the implementation has mapped
// from the platform's own error, in one place.

#include <cstddef>
#include <memory>
#include <span>
#include <string_view>

namespace bramwick {

class ReadableFile {
public:
    virtual ~ReadableFile() = default;  // releases the file if close() was not called; never throws

    // Reads up to buffer.size() bytes; returns 0 only at the physical end of the file.
    virtual std::size_t read(std::span<char> buffer) = 0;
    virtual void close() = 0;
};

class FileSystem {
public:
    virtual ~FileSystem() = default;

    // Opens an existing file for reading; nothing is created.
    virtual std::unique_ptr<ReadableFile> openForReading(std::string_view dosPath) = 0;
};

}  // namespace bramwick
