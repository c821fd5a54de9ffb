#include "run/failing_allocations.hpp"

// ThreadSanitizer brings an operator new of its own, linked statically.
#if defined(__SANITIZE_THREAD__)
#define BRAMWICK_OWN_OPERATOR_NEW 0
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define BRAMWICK_OWN_OPERATOR_NEW 0
#endif
#endif
#ifndef BRAMWICK_OWN_OPERATOR_NEW
#define BRAMWICK_OWN_OPERATOR_NEW 1
#endif

#include <atomic>
#include <cstdlib>
#include <new>

namespace bramwick::testing {

namespace {

// The operator new of the whole program must find these before any test
// begins, and without allocating: plain atomics, zero at start.
struct Counters {
    std::atomic<bool> armed{false};
    std::atomic<std::size_t> succeeding{0};
    std::atomic<std::size_t> least{0};
    std::atomic<std::size_t> asked{0};
    std::atomic<std::size_t> failed{0};
};

Counters& counters() {
    static Counters state;
    return state;
}

// False when this allocation is to fail.
bool mayAllocate(std::size_t size) {
    Counters& state = counters();
    if (!state.armed.load(std::memory_order_relaxed) ||
        size < state.least.load(std::memory_order_relaxed)) {
        return true;
    }
    const std::size_t number = state.asked.fetch_add(1, std::memory_order_relaxed);
    if (number < state.succeeding.load(std::memory_order_relaxed)) {
        return true;
    }
    state.failed.fetch_add(1, std::memory_order_relaxed);
    return false;
}

[[maybe_unused]] void* allocate(std::size_t size) {
    if (!mayAllocate(size)) {
        return nullptr;
    }
    return std::malloc(size == 0 ? 1 : size);
}

}  // namespace

FailingAllocations::FailingAllocations(std::size_t succeeding)
    : FailingAllocations(succeeding, 0) {}

FailingAllocations::FailingAllocations(std::size_t succeeding, std::size_t least) {
    Counters& state = counters();
    state.asked.store(0);
    state.failed.store(0);
    state.succeeding.store(succeeding);
    state.least.store(least);
    state.armed.store(true);
}

FailingAllocations::~FailingAllocations() {
    counters().armed.store(false);
}

std::size_t FailingAllocations::asked() {
    return counters().asked.load();
}

std::size_t FailingAllocations::failed() {
    return counters().failed.load();
}

bool FailingAllocations::injected() {
    return BRAMWICK_OWN_OPERATOR_NEW != 0;
}

}  // namespace bramwick::testing

#if BRAMWICK_OWN_OPERATOR_NEW

// The replaceable forms that the program's code reaches; the aligned ones
// keep the library's own.
void* operator new(std::size_t size) {
    if (void* memory = bramwick::testing::allocate(size)) {
        return memory;
    }
    throw std::bad_alloc();
}

void* operator new[](std::size_t size) {
    return operator new(size);
}

void* operator new(std::size_t size, const std::nothrow_t& /*tag*/) noexcept {
    return bramwick::testing::allocate(size);
}

void* operator new[](std::size_t size, const std::nothrow_t& /*tag*/) noexcept {
    return bramwick::testing::allocate(size);
}

void operator delete(void* memory) noexcept {
    std::free(memory);
}

void operator delete[](void* memory) noexcept {
    std::free(memory);
}

void operator delete(void* memory, std::size_t /*size*/) noexcept {
    std::free(memory);
}

void operator delete[](void* memory, std::size_t /*size*/) noexcept {
    std::free(memory);
}

#endif
