/*
 * Joins two strings into one new string, checking the combined length first so that a failing call
 * builds nothing.
 */
#include "textio/joined_string.hpp"

#include "platform/run_error.hpp"

namespace bramwick {

std::string joinStrings(std::string_view first, std::string_view second) {
    // Exactly 32,767 bytes still pass; 32,768 raise.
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
