// Loaded into a run of the program (LD_PRELOAD) as a log rotation that
// overlaps the run, once, on whichever thread reads: just before the first
// read of the file whose path ends with ROTATED_LOG_FILE at or past offset
// ROTATED_LOG_AT, or before the first read ROTATED_LOG_AFTER_MS milliseconds
// after its first read. The rotation cuts the file to ROTATED_LOG_TO bytes
// (none unless told, as copytruncate leaves it); or, with ROTATED_LOG_RENAME
// set, renames it to its name and ".1" and makes a new empty file in its
// place, as a rotation that creates the log anew does. Other files read as
// they are.

// The fortified headers define read() inline, and it is read() that this replaces.
#undef _FORTIFY_SOURCE
#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "e2e/preload/the_file.hpp"

namespace {

std::atomic<bool> rotated{false};
std::atomic<long long> firstReadAt{0};

void rotateBefore(int fd, off64_t offset) {
    if (rotated.load()) {
        return;
    }
    const std::string path = bramwick::preload::theFile(fd, "ROTATED_LOG_FILE");
    if (path.empty()) {
        return;
    }
    bool now = false;
    if (const char* at = std::getenv("ROTATED_LOG_AT")) {
        now = offset >= std::atoll(at);
    } else if (const char* after = std::getenv("ROTATED_LOG_AFTER_MS")) {
        now = bramwick::preload::millisecondsSince(firstReadAt) >= std::atoll(after);
    }
    if (!now || rotated.exchange(true)) {
        return;
    }
    // A rotation that fails would leave the test nothing to show.
    if (std::getenv("ROTATED_LOG_RENAME") != nullptr) {
        const int created = open((path + ".new").c_str(), O_WRONLY | O_CREAT | O_EXCL, 0644);
        if (created < 0 || close(created) != 0 ||
            rename(path.c_str(), (path + ".1").c_str()) != 0 ||
            rename((path + ".new").c_str(), path.c_str()) != 0) {
            std::abort();
        }
    } else {
        const char* to = std::getenv("ROTATED_LOG_TO");
        if (truncate(path.c_str(), to != nullptr ? std::atoll(to) : 0) != 0) {
            std::abort();
        }
    }
}

}  // namespace

// The library's own declarations name their parameters with reserved names.
// NOLINTBEGIN(readability-inconsistent-declaration-parameter-name)
extern "C" {

ssize_t read(int fd, void* buffer, size_t count) {
    static auto* const real = bramwick::preload::next<ssize_t(int, void*, size_t)>("read");
    rotateBefore(fd, lseek(fd, 0, SEEK_CUR));
    return real(fd, buffer, count);
}

ssize_t pread64(int fd, void* buffer, size_t count, off64_t offset) {
    static auto* const real =
        bramwick::preload::next<ssize_t(int, void*, size_t, off64_t)>("pread64");
    rotateBefore(fd, offset);
    return real(fd, buffer, count, offset);
}

ssize_t pread(int fd, void* buffer, size_t count, off_t offset) {
    return pread64(fd, buffer, count, offset);
}
}
// NOLINTEND(readability-inconsistent-declaration-parameter-name)
