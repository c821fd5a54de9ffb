// Loaded into a run of the program (LD_PRELOAD) as memory that runs out at a
// chosen moment, from the process's first allocation on (the C++ library's
// own, before main, included): the C library's allocations (malloc, calloc,
// realloc, the aligned forms) are numbered from 0 over all threads, and
// every one from number FAILING_MALLOCS_FROM on fails, or the one numbered
// FAILING_MALLOCS_ONLY alone. If FAILING_MALLOCS_COUNT names a file, the
// number of allocations asked for is written there at the exit.

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstddef>
#include <cstdio>
#include <cstdlib>

// The C library's own allocator, which these stand in front of: asking it by
// dlsym() could allocate, and so come back here. Its names are the library's.
// NOLINTBEGIN(bugprone-reserved-identifier)
extern "C" {
void* __libc_malloc(std::size_t size);
void* __libc_calloc(std::size_t count, std::size_t size);
void* __libc_realloc(void* block, std::size_t size);
void* __libc_memalign(std::size_t alignment, std::size_t size);
}
// NOLINTEND(bugprone-reserved-identifier)

namespace {

constexpr long never = -1;

std::atomic<long> asked{0};

long numberFrom(const char* variable) {
    const char* value = std::getenv(variable);
    return value != nullptr ? std::atol(value) : never;
}

// Read at the first allocation, before any constructor of this library runs.
struct Failing {
    long from = numberFrom("FAILING_MALLOCS_FROM");
    long only = numberFrom("FAILING_MALLOCS_ONLY");
};

bool failsNow() {
    static const Failing failing;
    const long number = asked.fetch_add(1);
    const bool fails = (failing.from != never && number >= failing.from) || number == failing.only;
    if (fails) {
        errno = ENOMEM;
    }
    return fails;
}

__attribute__((destructor)) void writeCount() {
    const char* path = std::getenv("FAILING_MALLOCS_COUNT");
    if (path == nullptr) {
        return;
    }
    char text[32];
    const int length = std::snprintf(text, sizeof text, "%ld\n", asked.load());
    const int fd = open(path, O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0) {
        return;
    }
    // A count cut short reads as no number, which the test reports.
    if (write(fd, text, static_cast<std::size_t>(length)) != length) {
        ::unlink(path);
    }
    close(fd);
}

}  // namespace

// The library's own declarations name their parameters with reserved names.
// NOLINTBEGIN(readability-inconsistent-declaration-parameter-name)
extern "C" {

void* malloc(std::size_t size) {
    return failsNow() ? nullptr : __libc_malloc(size);
}

void* calloc(std::size_t count, std::size_t size) {
    return failsNow() ? nullptr : __libc_calloc(count, size);
}

// A size of 0 frees the block: no allocation to fail.
void* realloc(void* block, std::size_t size) {
    if (size != 0 && failsNow()) {
        return nullptr;
    }
    return __libc_realloc(block, size);
}

void* memalign(std::size_t alignment, std::size_t size) {
    return failsNow() ? nullptr : __libc_memalign(alignment, size);
}

void* aligned_alloc(std::size_t alignment, std::size_t size) {
    return memalign(alignment, size);
}

int posix_memalign(void** block, std::size_t alignment, std::size_t size) {
    void* const got = memalign(alignment, size);
    if (got == nullptr) {
        return ENOMEM;
    }
    *block = got;
    return 0;
}
}
// NOLINTEND(readability-inconsistent-declaration-parameter-name)
