// Loaded into a run of the program (LD_PRELOAD) as a mount that dies: every
// read of the file whose path ends with FAILING_READS_FILE fails with EIO
// from some moment on, wherever it reads. The moment is FAILING_READS_AFTER
// reads of that file (over all threads), or FAILING_READS_AFTER_MS
// milliseconds after its first read. Other files read as they are.

// The fortified headers define read() inline, and it is read() that this replaces.
#undef _FORTIFY_SOURCE
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>

#include "e2e/preload/the_file.hpp"

namespace {

std::atomic<long> readsOfTheFile{0};
std::atomic<long long> firstReadAt{0};

bool failsNow(int fd) {
    if (bramwick::preload::theFile(fd, "FAILING_READS_FILE").empty()) {
        return false;
    }
    if (const char* after = std::getenv("FAILING_READS_AFTER_MS")) {
        return bramwick::preload::millisecondsSince(firstReadAt) >= std::atoll(after);
    }
    const char* after = std::getenv("FAILING_READS_AFTER");
    return readsOfTheFile.fetch_add(1) >= (after != nullptr ? std::atol(after) : 0);
}

}  // namespace

// The library's own declarations name their parameters with reserved names.
// NOLINTBEGIN(readability-inconsistent-declaration-parameter-name)
extern "C" {

ssize_t read(int fd, void* buffer, size_t count) {
    static auto* const real = bramwick::preload::next<ssize_t(int, void*, size_t)>("read");
    if (failsNow(fd)) {
        errno = EIO;
        return -1;
    }
    return real(fd, buffer, count);
}

ssize_t pread64(int fd, void* buffer, size_t count, off64_t offset) {
    static auto* const real =
        bramwick::preload::next<ssize_t(int, void*, size_t, off64_t)>("pread64");
    if (failsNow(fd)) {
        errno = EIO;
        return -1;
    }
    return real(fd, buffer, count, offset);
}

ssize_t pread(int fd, void* buffer, size_t count, off_t offset) {
    return pread64(fd, buffer, count, offset);
}
}
// NOLINTEND(readability-inconsistent-declaration-parameter-name)
