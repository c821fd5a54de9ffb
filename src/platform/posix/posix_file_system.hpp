#pragma once
// The file system of a POSIX system, reached by DOS paths.

#include <memory>
#include <string>
#include <string_view>

#include "platform/file_system.hpp"
#include "platform/posix/hidden_files.hpp"

namespace bramwick {

class PosixFileSystem final : public FileSystem {
  public:
    // With `hiddenFiles`, the new file of a bulletin being replaced goes when
    // a signal ends the process. A bulletin in a folder that takes no new file
    // from the process, or that keeps it from replacing another user's file
    // (the sticky bit), is written in place, if the bulletin may be written.
    explicit PosixFileSystem(HiddenFiles* hiddenFiles = nullptr) : hiddenFiles_(hiddenFiles) {}

    std::unique_ptr<ReadableFile> openForReading(std::string_view dosPath) override;
    std::unique_ptr<WritableFile> openForWriting(std::string_view dosPath) override;
    std::string completedPath(std::string_view dosPath) const override;
    bool namesFolder(std::string_view dosPath) const override;
    std::string failureReason(const RunError& error, std::string_view dosPath) const override;

  private:
    HiddenFiles* hiddenFiles_;
};

}  // namespace bramwick
