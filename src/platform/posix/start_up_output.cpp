#include "platform/start_up_output.hpp"

#include <unistd.h>

#include "platform/posix/write_all.hpp"

namespace bramwick {

void writeStartUpOutput(std::string_view bytes) noexcept {
    writeAll(STDOUT_FILENO, bytes.data(), bytes.size());
}

void writeStartUpError(std::string_view bytes) noexcept {
    writeAll(STDERR_FILENO, bytes.data(), bytes.size());
}

}  // namespace bramwick
