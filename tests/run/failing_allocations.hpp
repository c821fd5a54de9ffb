#pragma once
// The operator new of this test program (tests/run only), which a test can count or make fail:
// memory running out at any moment of a run, without a real limit.

#include <cstddef>

namespace bramwick::testing {

// While it lives, allocations are counted, and every one after the first
// `succeeding` throws std::bad_alloc (or gives nullptr, for the nothrow
// forms), as when the memory is used up and stays so. None fails when
// `succeeding` is the default.
class FailingAllocations {
  public:
    static constexpr std::size_t never = ~std::size_t{0};

    explicit FailingAllocations(std::size_t succeeding = never);
    ~FailingAllocations();
    FailingAllocations(const FailingAllocations&) = delete;
    FailingAllocations& operator=(const FailingAllocations&) = delete;

    // False where the program's operator new is not this one (under
    // ThreadSanitizer): nothing is counted and nothing fails.
    static bool injected();

    // Allocations asked for since the last one began, the failed ones included.
    static std::size_t asked();
    static std::size_t failed();
};

}  // namespace bramwick::testing
