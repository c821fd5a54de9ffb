#pragma once
// Where a run is: the step under way, and the path of the file that each step
// opened last. A failure so names the failing step's file and not an earlier
// step's, and the lines after a run the files it read and wrote. Kept as each
// file is opened, the paths need no memory once it has been written.

#include <array>
#include <memory>
#include <string>
#include <string_view>

#include "platform/file_system.hpp"
#include "run/run_step.hpp"

namespace bramwick {

class RunPosition {
  public:
    explicit RunPosition(RunStep step) : step_(step) {}

    RunStep step() const { return step_; }
    void enter(RunStep step) { step_ = step; }

    // `dosPath` as the path that the step under way opens.
    void opening(std::string_view dosPath);
    // The path of the file that `step` opened last; empty if it opened none.
    std::string_view pathOpenedIn(RunStep step) const;

  private:
    RunStep step_;
    // By the steps' numbers.
    std::array<std::string, runStepCount> paths_;
};

// The run's file system: `files`, with the path of every file it opens kept
// in `position`.
class PathRecordingFileSystem final : public FileSystem {
  public:
    PathRecordingFileSystem(FileSystem& files, RunPosition& position)
        : files_(files), position_(position) {}

    std::unique_ptr<ReadableFile> openForReading(std::string_view dosPath) override;
    std::unique_ptr<WritableFile> openForWriting(std::string_view dosPath) override;
    std::string completedPath(std::string_view dosPath) const override;
    bool namesFolder(std::string_view dosPath) const override;
    std::string failureReason(const RunError& error, std::string_view dosPath) const override;

  private:
    FileSystem& files_;
    RunPosition& position_;
};

}  // namespace bramwick
