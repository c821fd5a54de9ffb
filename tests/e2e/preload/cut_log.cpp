// Loaded into a run of the program (LD_PRELOAD) as a log rotation that
// overlaps the run: the file whose path ends with CUT_LOG_FILE is cut to
// CUT_LOG_TO bytes (none unless told, as copytruncate leaves it), once, just
// before the first read of it at or past offset CUT_LOG_AT, or before the
// first read CUT_LOG_AFTER_MS milliseconds after its first read, on whichever
// thread reads. Other files read as they are.

// The fortified headers define read() inline, and it is read() that this replaces.
#undef _FORTIFY_SOURCE
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <string>

#include "e2e/preload/the_file.hpp"

namespace {

std::atomic<bool> cut{false};
std::atomic<long long> firstReadAt{0};

void cutBefore(int fd, off_t offset) {
    if (cut.load()) {
        return;
    }
    const std::string path = bramwick::preload::theFile(fd, "CUT_LOG_FILE");
    if (path.empty()) {
        return;
    }
    bool now = false;
    if (const char* at = std::getenv("CUT_LOG_AT")) {
        now = offset >= std::atoll(at);
    } else if (const char* after = std::getenv("CUT_LOG_AFTER_MS")) {
        now = bramwick::preload::millisecondsSince(firstReadAt) >= std::atoll(after);
    }
    if (now && !cut.exchange(true)) {
        const char* to = std::getenv("CUT_LOG_TO");
        if (truncate(path.c_str(), to != nullptr ? std::atoll(to) : 0) != 0) {
            std::abort();  // the test would show nothing
        }
    }
}

}  // namespace

// The library's own declarations name their parameters with reserved names.
// NOLINTBEGIN(readability-inconsistent-declaration-parameter-name)
extern "C" {

ssize_t read(int fd, void* buffer, size_t count) {
    static auto* const real = bramwick::preload::next<ssize_t(int, void*, size_t)>("read");
    cutBefore(fd, lseek(fd, 0, SEEK_CUR));
    return real(fd, buffer, count);
}

ssize_t pread64(int fd, void* buffer, size_t count, off_t offset) {
    static auto* const real =
        bramwick::preload::next<ssize_t(int, void*, size_t, off_t)>("pread64");
    cutBefore(fd, offset);
    return real(fd, buffer, count, offset);
}

ssize_t pread(int fd, void* buffer, size_t count, off_t offset) {
    return pread64(fd, buffer, count, offset);
}
}
// NOLINTEND(readability-inconsistent-declaration-parameter-name)
