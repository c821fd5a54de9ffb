/*
 * Clears away new files that earlier runs left beside a bulletin. Candidates are first gathered by
 * name, then each is checked for type, owner, age and lock before its name is removed. The lock
 * links the two halves: a writer takes it through markInUse, and the removal gives up on a file
 * whose lock it cannot get.
 */
#include "platform/posix/abandoned_files.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <ctime>
#include <memory>
#include <string>
#include <vector>

#include "platform/posix/hidden_files.hpp"
#include "platform/posix/unique_fd.hpp"

namespace bramwick {

namespace {

// Must agree with hiddenSuffix, which draws six digits or lower-case letters; a change there needs
// one here and in isSuffix.
constexpr std::size_t suffixLength = 6;
// A run locks its file a moment after making it; this is far longer.
constexpr std::time_t settled = 2;

bool isSuffix(std::string_view text) {
    return text.size() == suffixLength && std::ranges::all_of(text, [](char byte) {
               return (byte >= '0' && byte <= '9') || (byte >= 'a' && byte <= 'z');
           });
}

struct DirCloser {
    void operator()(DIR* dir) const { closedir(dir); }
};

std::vector<std::string> namesOfNewFiles(int folder, std::string_view target) {
    std::vector<std::string> names;
    // Opening "." gives the listing its own read position and a descriptor to close, so `folder`
    // stays open and unmoved for the caller.
    UniqueFd listing(openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!listing) {
        return names;
    }
    std::unique_ptr<DIR, DirCloser> dir(fdopendir(listing.get()));
    if (!dir) {
        return names;
    }
    // Once fdopendir succeeds, closedir closes the descriptor; without the release it would be
    // closed twice.
    listing.release();
    const std::string prefix = hiddenNamePrefix(target);
    while (const dirent* entry = readdir(dir.get())) {
        const std::string_view name = entry->d_name;
        if (name.starts_with(prefix) && isSuffix(name.substr(prefix.size()))) {
            names.emplace_back(name);
        }
    }
    // The list is complete before anything is removed, so the folder is not changed by this run
    // while it is being read.
    return names;
}

bool sameFile(const struct stat& a, const struct stat& b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// Opened only once the entry is known to be a plain file (a device is not
// opened at all), and checked to be that very file.
void removeIfAbandoned(int folder, const std::string& name, std::time_t now) {
    struct stat entry {};
    // A symbolic link is looked at itself and so fails the plain file test. A file written at
    // second 100 is kept at 101 and can go from 102; a time in the future gives a negative age and
    // keeps it.
    if (fstatat(folder, name.c_str(), &entry, AT_SYMLINK_NOFOLLOW) != 0 ||
        !S_ISREG(entry.st_mode) || entry.st_uid != geteuid() || now - entry.st_mtime < settled) {
        return;
    }
    // O_NONBLOCK keeps the open from hanging if a pipe has taken the name since the check above.
    const UniqueFd file(
        openat(folder, name.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NOFOLLOW | O_NONBLOCK));
    struct stat opened {};
    if (!file || fstat(file.get(), &opened) != 0 || !sameFile(entry, opened) ||
        flock(file.get(), LOCK_EX | LOCK_NB) != 0) {
        return;
    }
    // The name may have been renamed or reused before the lock was obtained, so it is looked up
    // again and removed if it still leads to the locked file.
    struct stat still {};
    if (fstatat(folder, name.c_str(), &still, AT_SYMLINK_NOFOLLOW) == 0 &&
        sameFile(still, opened)) {
        unlinkat(folder, name.c_str(), 0);
    }
}

}  // namespace

// The system drops the lock when the file's last descriptor closes, even when the process is
// killed, which is what frees a dead run's file for removal.
void markInUse(int file) {
    flock(file, LOCK_EX | LOCK_NB);
}

void removeAbandonedFiles(int folder, std::string_view target) {
    const std::time_t now = std::time(nullptr);
    for (const std::string& name : namesOfNewFiles(folder, target)) {
        removeIfAbandoned(folder, name, now);
    }
}

}  // namespace bramwick
