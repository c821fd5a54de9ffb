#pragma once
// A file written to replace its target as a whole: the bytes go to a new file
// in the target's folder, and commit() puts it in the target's place. A run
// that fails half-way so leaves the previous file whole. On Linux the new file
// has no name until it is complete (O_TMPFILE), so that even a run killed
// outright leaves nothing behind; elsewhere, or where the file system makes no
// such file, it is a hidden file ".<target>.XXXXXX" from the start.

#include <memory>
#include <span>
#include <string>

#include "platform/file_system.hpp"
#include "platform/posix/hidden_files.hpp"
#include "platform/posix/posix_write_target.hpp"
#include "platform/posix/unique_fd.hpp"

namespace bramwick {

class PosixReplacingFile final : public WritableFile {
  public:
    // Makes the new file beside the target; on commit() it takes the mode,
    // owner, group and extended attributes of the file it replaces, and a new
    // target is made as any new file is. With `hiddenFiles`, a signal that
    // ends the process removes the new file's hidden name. Null, with `target` as it was,
    // when the folder refuses the process a new file (EACCES, EPERM) and the
    // target exists: it is for writing in place. Where the folder takes the
    // new file but refuses to let it replace the target (the sticky bit, the
    // target another user's), commit() removes the new file and writes its
    // bytes in place, as an InPlaceFile does.
    static std::unique_ptr<PosixReplacingFile> create(PosixWriteTarget& target,
                                                      HiddenFiles* hiddenFiles = nullptr);

    // Takes over `file`, open for writing on the entry `hidden` of `folder`
    // (empty: a file with no name yet, to be kept on `hiddenFiles` once it
    // has one); commit() puts it at `targetName` in the same folder.
    PosixReplacingFile(UniqueFd file, UniqueFd folder, KeptName hidden, std::string targetName,
                       HiddenFiles* hiddenFiles = nullptr);
    ~PosixReplacingFile() override;
    PosixReplacingFile(const PosixReplacingFile&) = delete;
    PosixReplacingFile& operator=(const PosixReplacingFile&) = delete;

    void write(std::span<const char> bytes) override;
    void commit() override;

  private:
    void takeAttributes();
    bool linkAs(const std::string& name) const;
    bool nameHidden();
    void writeInPlace(int refusal);

    UniqueFd file_;
    UniqueFd folder_;
    KeptName hidden_;  // the new file's entry in `folder_` until it is placed
    std::string targetName_;
    HiddenFiles* hiddenFiles_;  // where a name given at commit() is kept, if anywhere
    UniqueFd replaced_;         // the file being replaced, if there is one
};

}  // namespace bramwick
