#pragma once
// The file system of Windows, reached by DOS paths.

#include <memory>
#include <string>
#include <string_view>

#include "platform/file_system.hpp"
#include "platform/windows/held_file_wait.hpp"

namespace bramwick {

class WindowsFileSystem final : public FileSystem {
  public:
    // `clock` times the wait for a bulletin that another program holds.
    explicit WindowsFileSystem(WaitClock& clock) : clock_(&clock) {}

    std::unique_ptr<ReadableFile> openForReading(std::string_view dosPath) override;
    std::unique_ptr<WritableFile> openForWriting(std::string_view dosPath) override;
    std::string completedPath(std::string_view dosPath) const override;
    bool namesFolder(std::string_view dosPath) const override;
    std::string failureReason(const RunError& error, std::string_view dosPath) const override;

  private:
    WaitClock* clock_;
};

}  // namespace bramwick
