#include "platform/file_system.hpp"

#include "platform/run_error.hpp"

namespace bramwick {

// TRANSITIONAL: removed once the POSIX side has it.
std::unique_ptr<WritableFile> FileSystem::openForWriting(std::string_view) {
    throw RunError(ErrorNumber::TooManyFiles, Operation::OpenForWriting);
}

}  // namespace bramwick
