#pragma once
// What the fuzz targets share: a property check that stops the fuzzer with
// the failing input, and the number of the RunError an action raises.

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <optional>

#include "platform/run_error.hpp"

namespace bramwick::fuzz {

[[noreturn]] inline void propertyFailed(const char* property, const char* file, int line) {
    std::fprintf(stderr, "%s:%d: property does not hold: %s\n", file, line, property);
    std::abort();
}

#define FUZZ_CHECK(property)           \
    ((property) ? static_cast<void>(0) \
                : ::bramwick::fuzz::propertyFailed(#property, __FILE__, __LINE__))

// The in-memory fakes complain through GoogleTest about misuse (a read after
// close, a second commit); outside a test those complaints only pile up.
inline void requireNoComplaintFromTheFakes() {
    FUZZ_CHECK(!::testing::UnitTest::GetInstance()->Failed());
}

template <typename Action>
std::optional<ErrorNumber> failureOf(Action&& action) {
    try {
        action();
        return std::nullopt;
    } catch (const RunError& error) {
        return error.number();
    }
}

}  // namespace bramwick::fuzz
