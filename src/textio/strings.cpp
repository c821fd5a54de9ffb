/*
 * Makes one-byte strings and joins two strings, checking the length limit before it allocates the
 * result.
 */
#include "textio/strings.hpp"

#include "platform/run_error.hpp"

namespace bramwick {

std::string charString(unsigned char code) {
    return std::string(1, static_cast<char>(code));
}

std::string joinStrings(std::string_view first, std::string_view second) {
    // Exactly 32767 bytes together still pass; 32768 raise the error.
    if (first.size() + second.size() > maxStringLength) {
        throw RunError(ErrorNumber::IllegalFunctionCall, Operation::JoinStrings,
                       FailureCause::PastStringLimit);
    }
    std::string joined;
    joined.reserve(first.size() + second.size());
    joined += first;
    joined += second;
    return joined;
}

}  // namespace bramwick
