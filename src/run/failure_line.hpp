#pragma once
// The line on standard error that tells more of a failure than its report
// can: the file it was about, as the platform completes its path, and why.
// A nightly `bramwick >/dev/null` so says what went wrong.

#include <array>
#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/file_system.hpp"
#include "platform/run_error.hpp"
#include "run/escaped_bytes.hpp"
#include "run/run_results.hpp"
#include "run/run_step.hpp"

namespace bramwick {

// The run's file system, which keeps the path of the file that each step
// opened last (`step` names the step under way), so that a failure names the
// failing step's file and not an earlier step's, and the lines after a run
// the files it read and wrote: kept as the file is opened, they need no
// memory once it has been written.
class FilesInHand final : public FileSystem {
  public:
    FilesInHand(FileSystem& files, const RunStep& step) : files_(files), step_(step) {}

    std::unique_ptr<ReadableFile> openForReading(std::string_view dosPath) override;
    std::unique_ptr<WritableFile> openForWriting(std::string_view dosPath) override;
    std::string completedPath(std::string_view dosPath) const override;
    bool namesFolder(std::string_view dosPath) const override;
    std::string failureReason(const RunError& error, std::string_view dosPath) const override;

    // The path of the file that `step` opened last; empty if it opened none.
    std::string_view pathOpenedIn(RunStep step) const;

  private:
    void opening(std::string_view dosPath);

    FileSystem& files_;
    const RunStep& step_;
    // By the steps' numbers.
    std::array<std::string, runStepCount> paths_;
};

// A path as the lines on standard error show it: completed by the platform,
// its control bytes escaped (Escaping::ControlBytes) as `destination` needs.
std::string shownPath(const FileSystem& files, std::string_view dosPath, Destination destination);

// "bramwick: <completed path>: <message> (<reason>)" and `lineEnd`, the
// path's control bytes escaped (Escaping::ControlBytes) as `destination`
// needs them; what the step was doing stands for the path where the step had
// no file in hand, and the reason is left out where there is none to give. A
// path joined from a folder line that could not be opened gets what may be
// wrong with that line.
std::string failureLine(const RunError& error, RunStep step, const FilesInHand& files,
                        const RunResults& results, Destination destination,
                        std::string_view lineEnd);

// The folder line (1 or 2) whose missing separator failureLine() tells of,
// if it tells of one; else 0.
int folderLineTold(const RunError& error, RunStep step, const FilesInHand& files,
                   const RunResults& results);

}  // namespace bramwick
