#pragma once
// A small file system of its own (tmpfs) mounted on a folder, for runs that
// must meet the platform's real "no space" error. Mounting needs root.

#include <cstddef>
#include <filesystem>

namespace bramwick::testing {

class TinyDisk {
  public:
    // Mounts a disk of 64 KiB on `folder`, made if missing; see error().
    explicit TinyDisk(const std::filesystem::path& folder);
    ~TinyDisk();  // unmounts, with everything on the disk
    TinyDisk(const TinyDisk&) = delete;
    TinyDisk& operator=(const TinyDisk&) = delete;

    // The errno of a mount that failed; 0 once mounted.
    int error() const { return error_; }

    // Takes up the free space with a hidden file until exactly `blocks` of
    // the disk's blocks are left free.
    void fillLeaving(std::size_t blocks) const;
    // The free space, in bytes.
    std::size_t freeBytes() const;
    std::size_t blockSize() const;

  private:
    std::filesystem::path folder_;
    int error_ = 0;
};

}  // namespace bramwick::testing
