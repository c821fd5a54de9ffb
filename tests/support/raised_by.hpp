#pragma once
// The RunError that an action raises, if any, for tests that look at its
// number or operation.

#include <optional>
#include <utility>

#include "platform/run_error.hpp"

namespace bramwick::testing {

template <typename Action>
std::optional<RunError> raisedBy(Action&& action) {
    try {
        std::forward<Action>(action)();
    } catch (const RunError& error) {
        return error;
    }
    return std::nullopt;
}

}  // namespace bramwick::testing
