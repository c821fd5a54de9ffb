#pragma once
// The line on standard error that tells more of a failure than its report
// can: the file it was about, as the platform completes its path, and why.
// A nightly `bramwick >/dev/null` so says what went wrong.

#include <memory>
#include <string>
#include <string_view>

#include "platform/file_system.hpp"
#include "platform/run_error.hpp"
#include "run/run_step.hpp"

namespace bramwick {

// The run's file system, which keeps the path of the file that the step
// under way opened last.
class FilesInHand final : public FileSystem {
  public:
    explicit FilesInHand(FileSystem& files) : files_(files) {}

    std::unique_ptr<ReadableFile> openForReading(std::string_view dosPath) override;
    std::unique_ptr<WritableFile> openForWriting(std::string_view dosPath) override;
    std::string completedPath(std::string_view dosPath) const override;
    std::string failureReason(const RunError& error, std::string_view dosPath) const override;

    // A new step has opened nothing yet.
    void forgetPath() { path_.clear(); }
    const std::string& path() const { return path_; }

  private:
    FileSystem& files_;
    std::string path_;
};

// "bramwick: <completed path>: <message> (<reason>)" and a line end; the
// step stands for the path where the step had no file in hand, and the
// reason is left out where there is none to give.
std::string failureLine(const RunError& error, RunStep step, const FilesInHand& files);

// The warning for a caller log whose lines end in LF alone.
std::string lineFeedsWarning(const FilesInHand& files);

}  // namespace bramwick
