#pragma once
// A file written to replace its target as a whole: the bytes go to a hidden
// new file in the target's folder, and commit() renames it over the target.
// A run that fails half-way so leaves the previous file whole.

#include <memory>
#include <span>
#include <string>

#include "platform/file_system.hpp"
#include "platform/posix/run_signals.hpp"
#include "platform/posix/unique_fd.hpp"
#include "platform/posix/write_target.hpp"

namespace bramwick {

class ReplacingFile final : public WritableFile {
  public:
    // Makes the new file beside the target: with the mode, owner and group of
    // the file it replaces, or, for a new target, as any new file is made.
    // With `signals`, a signal that ends the process removes the new file.
    static std::unique_ptr<ReplacingFile> create(WriteTarget target, RunSignals* signals = nullptr);

    // Takes over `file`, open for writing on the entry `fileName` of `folder`;
    // commit() renames that entry to `targetName` in the same folder.
    ReplacingFile(UniqueFd file, UniqueFd folder, std::string fileName, std::string targetName);
    ~ReplacingFile() override;
    ReplacingFile(const ReplacingFile&) = delete;
    ReplacingFile& operator=(const ReplacingFile&) = delete;

    void write(std::span<const char> bytes) override;
    void commit() override;

  private:
    void takeOwnerAndMode(const struct stat& replaced);
    void forgetHiddenFile();

    UniqueFd file_;
    UniqueFd folder_;
    std::string fileName_;
    std::string targetName_;
    bool placed_ = false;  // renamed over the target: no entry of ours is left to remove
    RunSignals* signals_ = nullptr;
    int signalSlot_ = -1;  // where `signals_` keeps the new file's name
};

}  // namespace bramwick
