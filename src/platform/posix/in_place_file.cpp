#include "platform/posix/in_place_file.hpp"

#include <unistd.h>

#include <cerrno>

#include "platform/posix/block_writing.hpp"
#include "platform/posix/error_mapping.hpp"
#include "platform/posix/run_signals.hpp"
#include "platform/run_error.hpp"

namespace bramwick {

void InPlaceFile::write(std::span<const char> bytes) {
    if (!file_) {
        throw RunError(ErrorNumber::BadFileNameOrNumber, Operation::WriteBlock);
    }
    bytes_.append(bytes.data(), bytes.size());
}

void InPlaceFile::commit() {
    if (!file_) {
        throw RunError(ErrorNumber::BadFileNameOrNumber, Operation::CloseOutput);
    }
    {
        // The old bytes go only once the new ones are all at hand, and a
        // signal that ends the run waits for the new ones to be written.
        const RunSignalsBlocked blocked;
        if (ftruncate(file_.get(), 0) != 0) {
            raiseSystemError(errno, Operation::WriteBlock);
        }
        writeBlock(file_.get(), bytes_);
    }
    syncFile(file_.get());
    file_.reset();
}

}  // namespace bramwick
