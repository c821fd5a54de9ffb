#pragma once
// A file system held in memory for unit tests: files by exact path, reads
// delivered in chunks of a chosen size so that fields cross block boundaries,
// every call recorded and any one of them made to fail, and a count of the
// files left open.

#include <cstddef>
#include <limits>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/file_system.hpp"
#include "platform/run_error.hpp"
#include "support/platform_fault.hpp"

namespace bramwick::testing {

// The calls a run makes on its files. Committing an output file is two of
// them, as on a real disk: closing the new file, then putting it in place.
enum class FileCall {
    OpenForReading,
    Read,
    CloseInput,
    OpenForWriting,
    Write,
    CloseOutput,
    Replace
};

struct FileCallRecord {
    FileCall call;
    std::string path;
};

class MemoryFileSystem : public FileSystem {
  public:
    // Puts a file at exactly this path, replacing any file there.
    void addFile(std::string path, std::string bytes);

    // Every read delivers at most this many bytes (unlimited to begin with).
    void setReadChunk(std::size_t bytes) { readChunk_ = bytes; }

    // Files that can be read at offsets too, as regular files can (off to
    // begin with, so that reads come in one order).
    void setReadsAtOffsets(bool on) { readsAtOffsets_ = on; }

    // The nth read from now on (counted from 1 over every file) raises this error.
    void failRead(int nth, ErrorNumber error);

    // Files opened and neither closed nor released.
    int openFiles() const { return openFiles_; }

    std::unique_ptr<ReadableFile> openForReading(std::string_view dosPath) override;

    // Output: a file opened for writing keeps its bytes apart until commit()
    // puts them at its path; released without commit, it leaves nothing.
    std::unique_ptr<WritableFile> openForWriting(std::string_view dosPath) override;

    // A folder is there when a file's path begins with it and a separator.
    bool namesFolder(std::string_view dosPath) const override;

    // The file at exactly this path, if there is one.
    std::optional<std::string> fileBytes(std::string_view path) const;
    // The paths of every file, in order.
    std::vector<std::string> paths() const;

    // The nth write or commit from now on (counted from 1 over every output
    // file) raises this error; a failing write stores half its bytes first.
    void failWrite(int nth, ErrorNumber error);
    void failCommit(int nth, ErrorNumber error);

    // The size of every write so far, over every output file.
    const std::vector<std::size_t>& writeSizes() const { return writeSizes_; }

    // Output files opened and neither committed nor released.
    int pendingOutputs() const { return pendingOutputs_; }

    // Every call so far, in order, with the path of the file it was made on.
    const std::vector<FileCallRecord>& calls() const { return calls_; }
    // The nth call from now on (counted from 1 over every kind) fails with
    // this fault. A failing close still releases the file, as a real one does.
    void failCall(int nth, PlatformFault fault);

  private:
    class Reader;
    class Writer;

    // Records the call; the error it raises when it is the one to fail.
    std::optional<RunError> record(FileCall call, std::string_view path);

    std::map<std::string, std::string, std::less<>> files_;
    std::size_t readChunk_ = std::numeric_limits<std::size_t>::max();
    bool readsAtOffsets_ = false;
    std::mutex readsAtOffsetsMutex_;
    int readsBeforeFailure_ = -1;  // -1: no read fails
    ErrorNumber readError_ = ErrorNumber::DeviceIoError;
    int openFiles_ = 0;
    int writesBeforeFailure_ = -1;  // -1: no write fails
    ErrorNumber writeError_ = ErrorNumber::DiskFull;
    int commitsBeforeFailure_ = -1;  // -1: no commit fails
    ErrorNumber commitError_ = ErrorNumber::DiskFull;
    std::vector<std::size_t> writeSizes_;
    int pendingOutputs_ = 0;
    std::vector<FileCallRecord> calls_;
    int callsBeforeFailure_ = -1;  // -1: no call fails
    PlatformFault callFault_ = PlatformFault::IoFault;
};

}  // namespace bramwick::testing
