#include "textio/char_string.hpp"

#include "platform/run_error.hpp"

namespace bramwick {

std::string charString(int code) {
    if (code < 0 || code > 255) {
        throw RunError(ErrorNumber::IllegalFunctionCall, Operation::Unknown);
    }
    return std::string(1, static_cast<char>(static_cast<unsigned char>(code)));
}

}  // namespace bramwick
