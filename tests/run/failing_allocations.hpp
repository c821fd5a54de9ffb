#pragma once
// The operator new of this test program (tests/run only), which a test can count or make fail:
// memory running out at any moment of a run, without a real limit.

#include <gtest/gtest.h>

#include <cstddef>
#include <string>

namespace bramwick::testing {

// While it lives, allocations are counted, and every one after the first
// `succeeding` throws std::bad_alloc (or gives nullptr, for the nothrow
// forms), as when the memory is used up and stays so. None fails when
// `succeeding` is the default.
class FailingAllocations {
  public:
    static constexpr std::size_t never = ~std::size_t{0};

    explicit FailingAllocations(std::size_t succeeding = never);
    // Only the allocations of `least` bytes or more are counted and fail, as
    // under an address-space limit where the heap still has room for small
    // blocks and none for a large one.
    FailingAllocations(std::size_t succeeding, std::size_t least);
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

// Runs `run` on a board of `makeBoard()` with every allocation counted (more
// than `least` of them, and none failing), then on a fresh board for every
// number from none to that count, each time with the allocations after that
// number failing. `check` gets each board, the status `run` gave and how many
// allocations failed.
template <typename MakeBoard, typename Run, typename Check>
void runWithAllocationsFailing(MakeBoard makeBoard, Run run, Check check, std::size_t least) {
    std::size_t allocations = 0;
    {
        const auto clean = makeBoard();
        const FailingAllocations counting;
        ASSERT_EQ(run(*clean), 0);
        allocations = FailingAllocations::asked();
    }
    ASSERT_GT(allocations, least);
    for (std::size_t succeeding = 0; succeeding <= allocations; ++succeeding) {
        SCOPED_TRACE("after " + std::to_string(succeeding) + " allocations");
        const auto board = makeBoard();
        int status = 0;
        std::size_t failed = 0;
        {
            const FailingAllocations failing(succeeding);
            status = run(*board);
            failed = FailingAllocations::failed();
        }
        check(*board, status, failed);
    }
}

}  // namespace bramwick::testing
