/*
 * Sends start-up text straight to the standard descriptors through writeAll, holding no state
 * between calls.
 */
#include "platform/start_up_output.hpp"

#include <unistd.h>

#include "platform/posix/descriptor_calls.hpp"

namespace bramwick {

void writeStartUpOutput(std::string_view bytes) noexcept {
    writeAll(STDOUT_FILENO, bytes.data(), bytes.size());
}

void writeStartUpErrorLine(std::string_view line) noexcept {
    writeAll(STDERR_FILENO, line.data(), line.size());
    // Written apart, so that `line` need not be copied to gain its end.
    writeAll(STDERR_FILENO, "\n", 1);
}

}  // namespace bramwick
