#pragma once
// A bulletin written over its old bytes, for a folder that takes no new file
// from this process while the bulletin itself may be written. The bytes are
// gathered in memory; commit() makes sure of their room first (the file-size
// limit, then fallocate), so that a limit or a full disk refuses them with the
// old bytes untouched, then writes them from the start with one write and
// cuts the file to their length. Not atomic: a process killed between the
// write and the cut leaves the new bytes followed by the old ones beyond
// them. Owner, mode, attributes and every hard link stay, being the same file.

#include <span>
#include <string>

#include "platform/file_system.hpp"
#include "platform/posix/unique_fd.hpp"

namespace bramwick {

class InPlaceFile final : public WritableFile {
  public:
    // Takes over `file`, the bulletin open for writing.
    explicit InPlaceFile(UniqueFd file) : file_(std::move(file)) {}

    void write(std::span<const char> bytes) override;
    void commit() override;

  private:
    UniqueFd file_;
    std::string bytes_;
};

}  // namespace bramwick
