/*
 * Mounts a tmpfs of 64 KiB on a folder and can fill it up to a chosen number of free blocks. A
 * failed mount does not throw: its errno is kept, and callers must look at it before they use the
 * disk, since the other calls would then work on the file system beneath.
 */
#include "support/tiny_disk.hpp"

#include <fcntl.h>
#include <sys/mount.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <stdexcept>
#include <vector>

namespace bramwick::testing {

namespace {

struct statvfs statusOf(const std::filesystem::path& folder) {
    struct statvfs status {};
    if (statvfs(folder.c_str(), &status) != 0) {
        throw std::runtime_error("cannot ask the tiny disk for its free space");
    }
    return status;
}

}  // namespace

TinyDisk::TinyDisk(const std::filesystem::path& folder) : folder_(folder) {
    std::filesystem::create_directories(folder);
    if (mount("tmpfs", folder.c_str(), "tmpfs", 0, "size=64k,mode=0755") != 0) {
        error_ = errno;
    }
}

TinyDisk::~TinyDisk() {
    if (error_ == 0) {
        // A lazy unmount detaches the folder at once, even while files on the disk are open.
        umount2(folder_.c_str(), MNT_DETACH);
    }
}

std::size_t TinyDisk::blockSize() const {
    return statusOf(folder_).f_frsize;
}

std::size_t TinyDisk::freeBytes() const {
    const struct statvfs status = statusOf(folder_);
    return status.f_bavail * status.f_frsize;
}

void TinyDisk::fillLeaving(std::size_t blocks) const {
    const std::filesystem::path filler = folder_ / ".filler";
    const int fd = open(filler.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) {
        throw std::runtime_error("cannot make the filler of the tiny disk");
    }
    const std::vector<char> block(blockSize(), 'f');
    off_t size = 0;
    // Writes until the disk takes no more; a short write counts with the bytes it stored.
    for (;;) {
        const ssize_t written = write(fd, block.data(), block.size());
        if (written <= 0) {
            break;
        }
        size += written;
    }
    // With blocks of 4096 bytes, a filler of 65536 and 2 blocks to leave, the file is cut to
    // 57344.
    const off_t kept = size - static_cast<off_t>(blocks * block.size());
    const bool cut = kept >= 0 && ftruncate(fd, kept) == 0;
    close(fd);
    if (!cut) {
        throw std::runtime_error("cannot leave free blocks on the tiny disk");
    }
}

}  // namespace bramwick::testing
