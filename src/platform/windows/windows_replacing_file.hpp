#pragma once
// A file written to replace its target as a whole: the bytes go to a hidden
// new file in the target's folder, and commit() puts it in the target's
// place. A run that fails half-way so leaves the previous file whole.

#include <memory>
#include <span>
#include <string>

#include "platform/file_system.hpp"
#include "platform/windows/held_file_wait.hpp"
#include "platform/windows/unique_handle.hpp"
#include "platform/windows/windows_path.hpp"
#include "platform/windows/windows_write_target.hpp"

namespace bramwick {

class WindowsReplacingFile final : public WritableFile {
  public:
    // Checks the target and makes the new file beside it; a target that
    // another program holds is waited for, by `clock`, at the check and at
    // the commit together.
    static std::unique_ptr<WindowsReplacingFile> create(const WindowsPath& path, WaitClock& clock);

    // Takes over `file`, open for writing on `fileName` (a full path) and
    // marked for deletion; commit() puts it in the place of `target`, going
    // on with `wait`.
    WindowsReplacingFile(UniqueHandle file, std::wstring fileName, WindowsWriteTarget target,
                         HeldFileWait wait);
    ~WindowsReplacingFile() override;
    WindowsReplacingFile(const WindowsReplacingFile&) = delete;
    WindowsReplacingFile& operator=(const WindowsReplacingFile&) = delete;

    void write(std::span<const char> bytes) override;
    void commit() override;

  private:
    UniqueHandle file_;
    std::wstring fileName_;
    WindowsWriteTarget target_;
    HeldFileWait wait_;
    bool placed_ = false;  // in the target's place: no file of ours is left to remove
};

}  // namespace bramwick
