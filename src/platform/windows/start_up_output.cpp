/*
 * Sends start-up text straight to the process's standard handles through writeAll(), so a failing
 * handle loses the text without an error.
 */
#include "platform/start_up_output.hpp"

#include "platform/windows/handle_writes.hpp"

namespace bramwick {

void writeStartUpOutput(std::string_view bytes) noexcept {
    writeAll(::GetStdHandle(STD_OUTPUT_HANDLE), bytes);
}

void writeStartUpErrorLine(std::string_view line) noexcept {
    const HANDLE error = ::GetStdHandle(STD_ERROR_HANDLE);
    writeAll(error, line);
    writeAll(error, "\r\n");
}

}  // namespace bramwick
