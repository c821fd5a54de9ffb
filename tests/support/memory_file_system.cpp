/*
 * Plays a disk from a map of paths to bytes. Opening for reading copies a file's bytes into a
 * Reader; a Writer gathers its own until commit() moves them into the map. Both pass their calls
 * through record() and count down to planned failures in the file system that made them, so it
 * must outlive them.
 */
#include "support/memory_file_system.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <utility>

namespace bramwick::testing {

namespace {

// The two steps of a commit give two operations, so a planned failure tells which of them was
// reached.
Operation operationOf(FileCall call) {
    switch (call) {
        case FileCall::OpenForReading:
            return Operation::OpenForReading;
        case FileCall::Read:
            return Operation::ReadBlock;
        case FileCall::CloseInput:
            return Operation::CloseInput;
        case FileCall::OpenForWriting:
            return Operation::OpenForWriting;
        case FileCall::Write:
            return Operation::WriteBlock;
        case FileCall::CloseOutput:
            return Operation::CloseOutput;
        case FileCall::Replace:
            return Operation::ReplaceFile;
    }
    return Operation::Unknown;
}

}  // namespace

// An open file: a copy of the bytes as they were when it was opened.
class MemoryFileSystem::Reader : public ReadableFile {
  public:
    Reader(MemoryFileSystem& files, std::string path, std::string bytes)
        : files_(files), path_(std::move(path)), bytes_(std::move(bytes)) {
        ++files_.openFiles_;
    }
    // Lowers the count only when close() has not done so, so that each reader leaves it once.
    ~Reader() override {
        if (!closed_) {
            --files_.openFiles_;
        }
    }
    Reader(const Reader&) = delete;
    Reader& operator=(const Reader&) = delete;

    std::size_t read(std::span<char> buffer) override {
        const std::size_t count = deliver(buffer, position_);
        position_ += count;
        return count;
    }

    bool readsAtOffsets() const override { return files_.readsAtOffsets_; }
    std::uint64_t sizeWhenOpened() const override { return bytes_.size(); }

    // From any thread: the calls are recorded, and counted for a failure, one at a time.
    std::size_t readAt(std::span<char> buffer, std::uint64_t offset) override {
        // Marks the test as failed but still goes on to deliver the bytes.
        if (!files_.readsAtOffsets_) {
            ADD_FAILURE() << "read at an offset of a file that cannot be";
        }
        // Guards the call list and the countdowns that deliver() changes. Only readAt() takes this
        // lock, so other calls on the file system must not run beside it.
        const std::lock_guard lock(files_.readsAtOffsetsMutex_);
        // The offset is clamped before it is narrowed, and deliver() can then subtract it without
        // wrapping: in a file of 10 bytes, offset 1000 becomes 10 and the read gives 0 bytes.
        return deliver(buffer,
                       static_cast<std::size_t>(std::min<std::uint64_t>(offset, bytes_.size())));
    }

    void close() override {
        if (closed_) {
            ADD_FAILURE() << "file closed twice";
            return;
        }
        // Marked closed and uncounted before record() can fail the call; otherwise a failed close
        // would leave the file counted as open until its reader is destroyed.
        closed_ = true;
        --files_.openFiles_;
        if (std::optional<RunError> error = files_.record(FileCall::CloseInput, path_)) {
            throw *error;
        }
    }

  private:
    std::size_t deliver(std::span<char> buffer, std::size_t from) {
        if (closed_) {
            ADD_FAILURE() << "read after close";
            return 0;
        }
        // A fault planned by failCall() comes first, and a read that it fails does not move
        // failRead()'s countdown.
        if (std::optional<RunError> error = files_.record(FileCall::Read, path_)) {
            throw *error;
        }
        // With 3 planned, the countdown goes to 2, to 1, then to 0, where the third read fails. It
        // stays at 0 afterwards, so later reads succeed.
        if (files_.readsBeforeFailure_ > 0 && --files_.readsBeforeFailure_ == 0) {
            throw RunError(files_.readError_, Operation::ReadBlock);
        }
        // The smallest limit wins: 12 bytes read with a buffer of 8 and a chunk of 5 come as 5, 5,
        // 2 and then 0, the end of the file.
        const std::size_t count =
            std::min({buffer.size(), files_.readChunk_, bytes_.size() - from});
        std::memcpy(buffer.data(), bytes_.data() + from, count);
        return count;
    }

    MemoryFileSystem& files_;
    std::string path_;
    std::string bytes_;
    std::size_t position_ = 0;
    bool closed_ = false;
};

// An output file: its bytes go to the path only at commit().
class MemoryFileSystem::Writer : public WritableFile {
  public:
    Writer(MemoryFileSystem& files, std::string path) : files_(files), path_(std::move(path)) {
        ++files_.pendingOutputs_;
    }
    ~Writer() override {
        if (!committed_) {
            --files_.pendingOutputs_;
        }
    }
    Writer(const Writer&) = delete;
    Writer& operator=(const Writer&) = delete;

    void write(std::span<const char> bytes) override {
        if (committed_) {
            ADD_FAILURE() << "write after commit";
            return;
        }
        // Noted before any failure, so writeSizes() holds the full size of a failing write too.
        files_.writeSizes_.push_back(bytes.size());
        if (std::optional<RunError> error = files_.record(FileCall::Write, path_)) {
            // Half is rounded down: a failing write of 7 bytes keeps 3. They stay in this writer
            // and reach the path only if a later commit() succeeds.
            bytes_.append(bytes.data(), bytes.size() / 2);
            throw *error;
        }
        if (files_.writesBeforeFailure_ > 0 && --files_.writesBeforeFailure_ == 0) {
            bytes_.append(bytes.data(), bytes.size() / 2);
            throw RunError(files_.writeError_, Operation::WriteBlock);
        }
        bytes_.append(bytes.data(), bytes.size());
    }

    void commit() override {
        if (committed_) {
            ADD_FAILURE() << "file committed twice";
            return;
        }
        // A failure at any step leaves the file at the path as it was and the output uncommitted,
        // for the destructor to uncount.
        if (std::optional<RunError> error = files_.record(FileCall::CloseOutput, path_)) {
            throw *error;
        }
        // Sits between the two recorded steps: a commit failed by failCommit() shows a CloseOutput
        // in calls() but no Replace, though its error names ReplaceFile.
        if (files_.commitsBeforeFailure_ > 0 && --files_.commitsBeforeFailure_ == 0) {
            throw RunError(files_.commitError_, Operation::ReplaceFile);
        }
        if (std::optional<RunError> error = files_.record(FileCall::Replace, path_)) {
            throw *error;
        }
        files_.files_.insert_or_assign(path_, std::move(bytes_));
        committed_ = true;
        --files_.pendingOutputs_;
    }

  private:
    MemoryFileSystem& files_;
    std::string path_;
    std::string bytes_;
    bool committed_ = false;
};

void MemoryFileSystem::addFile(std::string path, std::string bytes) {
    files_.insert_or_assign(std::move(path), std::move(bytes));
}

// Replaces any failure planned earlier for reads; an `nth` of 0 or less means that none fails.
void MemoryFileSystem::failRead(int nth, ErrorNumber error) {
    readsBeforeFailure_ = nth;
    readError_ = error;
}

std::unique_ptr<ReadableFile> MemoryFileSystem::openForReading(std::string_view dosPath) {
    // Recorded before the path is looked at, so calls() also lists opens that fail on an empty or
    // missing path.
    if (std::optional<RunError> error = record(FileCall::OpenForReading, dosPath)) {
        throw *error;
    }
    if (dosPath.empty()) {
        throw RunError(ErrorNumber::BadFileNameOrNumber, Operation::OpenForReading);
    }
    const auto found = files_.find(dosPath);
    if (found == files_.end()) {
        throw RunError(ErrorNumber::FileNotFound, Operation::OpenForReading);
    }
    return std::make_unique<Reader>(*this, found->first, found->second);
}

std::unique_ptr<WritableFile> MemoryFileSystem::openForWriting(std::string_view dosPath) {
    if (std::optional<RunError> error = record(FileCall::OpenForWriting, dosPath)) {
        throw *error;
    }
    if (dosPath.empty()) {
        throw RunError(ErrorNumber::BadFileNameOrNumber, Operation::OpenForWriting);
    }
    return std::make_unique<Writer>(*this, std::string(dosPath));
}

std::optional<std::string> MemoryFileSystem::fileBytes(std::string_view path) const {
    const auto found = files_.find(path);
    if (found == files_.end()) {
        return std::nullopt;
    }
    return found->second;
}

bool MemoryFileSystem::namesFolder(std::string_view dosPath) const {
    return std::any_of(files_.begin(), files_.end(), [dosPath](const auto& file) {
        const std::string_view path = file.first;
        // The size is checked before the byte after the prefix is read. With a file at
        // "logs/a.txt", "logs" is a folder, but "log" and "logs/" are not, as no separator follows
        // them.
        return !dosPath.empty() && path.starts_with(dosPath) && path.size() > dosPath.size() &&
               (path[dosPath.size()] == '\\' || path[dosPath.size()] == '/');
    });
}

std::vector<std::string> MemoryFileSystem::paths() const {
    std::vector<std::string> paths;
    for (const auto& [path, bytes] : files_) {
        paths.push_back(path);
    }
    return paths;
}

void MemoryFileSystem::failWrite(int nth, ErrorNumber error) {
    writesBeforeFailure_ = nth;
    writeError_ = error;
}

void MemoryFileSystem::failCommit(int nth, ErrorNumber error) {
    commitsBeforeFailure_ = nth;
    commitError_ = error;
}

void MemoryFileSystem::failCall(int nth, PlatformFault fault) {
    callsBeforeFailure_ = nth;
    callFault_ = fault;
}

// Returns the error instead of throwing it, so that write() can store its half first. The call is
// listed even when it is the one to fail.
std::optional<RunError> MemoryFileSystem::record(FileCall call, std::string_view path) {
    calls_.push_back({call, std::string(path)});
    if (callsBeforeFailure_ > 0 && --callsBeforeFailure_ == 0) {
        const Operation operation = operationOf(call);
        return RunError(platformErrorNumber(callFault_, operation), operation);
    }
    return std::nullopt;
}

}  // namespace bramwick::testing
