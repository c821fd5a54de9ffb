#include "platform/start_up_output.hpp"

#include "platform/windows/write_all.hpp"

namespace bramwick {

void writeStartUpOutput(std::string_view bytes) noexcept {
    writeAll(::GetStdHandle(STD_OUTPUT_HANDLE), bytes);
}

void writeStartUpError(std::string_view bytes) noexcept {
    writeAll(::GetStdHandle(STD_ERROR_HANDLE), bytes);
}

}  // namespace bramwick
