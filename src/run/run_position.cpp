/*
 * Notes each path under the current step's number before handing the open to the wrapped file
 * system, so the path is kept even when that open fails. The const queries go straight through and
 * note nothing.
 */
#include "run/run_position.hpp"

#include <cstddef>

namespace bramwick {

// Cleared first: a path that memory fails for is no path of the step's.
void RunPosition::opening(std::string_view dosPath) {
    std::string& path = paths_.at(static_cast<std::size_t>(step_));
    path.clear();
    path = dosPath;
}

// The view points into the stored string, so a later opening() in the same step makes it stale;
// copy it to keep it longer.
std::string_view RunPosition::pathOpenedIn(RunStep step) const {
    return paths_.at(static_cast<std::size_t>(step));
}

std::unique_ptr<ReadableFile> PathRecordingFileSystem::openForReading(std::string_view dosPath) {
    position_.opening(dosPath);
    return files_.openForReading(dosPath);
}

std::unique_ptr<WritableFile> PathRecordingFileSystem::openForWriting(std::string_view dosPath) {
    position_.opening(dosPath);
    return files_.openForWriting(dosPath);
}

std::string PathRecordingFileSystem::completedPath(std::string_view dosPath) const {
    return files_.completedPath(dosPath);
}

bool PathRecordingFileSystem::namesFolder(std::string_view dosPath) const {
    return files_.namesFolder(dosPath);
}

std::string PathRecordingFileSystem::failureReason(const RunError& error,
                                                   std::string_view dosPath) const {
    return files_.failureReason(error, dosPath);
}

}  // namespace bramwick
