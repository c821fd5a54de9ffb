#pragma once
// A bulletin written over its old bytes, for a folder that takes no new file
// from this process while the bulletin itself may be written. Not atomic: the
// bytes are gathered in memory and written at commit() with one write after
// the file is emptied, so only a failure at that moment (a full disk) leaves
// less than a whole bulletin. Owner, mode, attributes and every hard link
// stay, being the same file.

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
