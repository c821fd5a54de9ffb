#include "platform/windows/windows_replacing_file.hpp"

#include "platform/windows/windows_api.hpp"

#include <cstdint>
#include <utility>

#include "platform/hidden_suffix.hpp"
#include "platform/run_error.hpp"
#include "platform/windows/handle_writes.hpp"
#include "platform/windows/windows_error_mapping.hpp"

namespace bramwick {

namespace {

constexpr Operation opening = Operation::OpenForWriting;

// ".<target>.XXXXXX": a name with two dots is no DOS name, so no board lists
// it, and the file is hidden besides. CREATE_NEW makes it ours.
std::wstring hiddenName(const std::wstring& target, int attempt) {
    LARGE_INTEGER now{};
    ::QueryPerformanceCounter(&now);
    const std::string suffix =
        hiddenSuffix(static_cast<std::uint64_t>(now.QuadPart) ^
                     (static_cast<std::uint64_t>(::GetCurrentProcessId()) << 32) ^
                     static_cast<std::uint64_t>(attempt));
    return L"." + target + L"." + std::wstring(suffix.begin(), suffix.end());
}

// Deleted by Windows when its handle closes, so that a process ended from
// outside (its console closed, or killed) leaves no new file behind.
bool setDeleteOnClose(HANDLE file, bool deleteIt) {
    FILE_DISPOSITION_INFO disposition{};
    disposition.DeleteFile = deleteIt ? TRUE : FALSE;
    return ::SetFileInformationByHandle(file, FileDispositionInfo, &disposition,
                                        sizeof disposition) != 0;
}

// The new file takes the target's place without its hidden mark.
bool clearHidden(HANDLE file) {
    FILE_BASIC_INFO basic{};  // times of 0 are left as they are
    basic.FileAttributes = FILE_ATTRIBUTE_NORMAL;
    return ::SetFileInformationByHandle(file, FileBasicInfo, &basic, sizeof basic) != 0;
}

// The code of another program's hold on an existing target, else 0. Asked
// before each replace: Wine's ReplaceFileW leaves a file rf*.tmp beside the
// target at each sharing conflict that it meets itself.
unsigned long heldNow(const WindowsWriteTarget& target, const std::wstring& targetPath) {
    if (!target.exists) {
        return ERROR_SUCCESS;
    }
    const unsigned long error = checkReplaceable(targetPath).error;
    return heldByAnotherProgram(error) ? error : ERROR_SUCCESS;
}

}  // namespace

std::unique_ptr<WindowsReplacingFile> WindowsReplacingFile::create(const WindowsPath& path,
                                                                   WaitClock& clock) {
    HeldFileWait wait(clock);
    WindowsWriteTarget target = findWriteTarget(path, wait);
    for (int attempt = 0; attempt < hiddenNameAttempts; ++attempt) {
        std::wstring name = usableForm(target.folder + hiddenName(target.name, attempt));
        UniqueHandle file(::CreateFileW(name.c_str(), GENERIC_WRITE | DELETE, 0, nullptr,
                                        CREATE_NEW, FILE_ATTRIBUTE_HIDDEN, nullptr));
        if (!file) {
            const DWORD error = ::GetLastError();
            if (error == ERROR_FILE_EXISTS || error == ERROR_ALREADY_EXISTS) {
                continue;
            }
            raiseSystemError(error, opening);
        }
        if (!setDeleteOnClose(file.get(), true)) {
            const DWORD error = ::GetLastError();
            file.reset();
            ::DeleteFileW(name.c_str());
            raiseSystemError(error, opening);
        }
        return std::make_unique<WindowsReplacingFile>(std::move(file), std::move(name),
                                                      std::move(target), wait);
    }
    raiseSystemError(ERROR_FILE_EXISTS, opening);
}

WindowsReplacingFile::WindowsReplacingFile(UniqueHandle file, std::wstring fileName,
                                           WindowsWriteTarget target, HeldFileWait wait)
    : file_(std::move(file)),
      fileName_(std::move(fileName)),
      target_(std::move(target)),
      wait_(std::move(wait)) {}

WindowsReplacingFile::~WindowsReplacingFile() {
    // Closing the handle deletes the file while it is still marked; one whose
    // mark was taken off for a commit that then failed goes by name.
    const bool marked = static_cast<bool>(file_);
    file_.reset();
    if (!placed_ && !marked) {
        ::DeleteFileW(fileName_.c_str());
    }
}

void WindowsReplacingFile::write(std::span<const char> bytes) {
    if (!file_) {
        throw RunError(ErrorNumber::BadFileNameOrNumber, Operation::WriteBlock);
    }
    writeBlock(file_.get(), bytes);
}

void WindowsReplacingFile::commit() {
    constexpr Operation closing = Operation::CloseOutput;
    constexpr Operation replacing = Operation::ReplaceFile;
    if (!file_) {
        throw RunError(ErrorNumber::BadFileNameOrNumber, closing);
    }
    const std::wstring targetPath = usableForm(target_.folder + target_.name);
    // A program that opened the target since the check is waited for while
    // the new file is still marked, so that a run ended meanwhile leaves none.
    const unsigned long held = wait_.whileHeld([&] { return heldNow(target_, targetPath); });
    if (held != ERROR_SUCCESS) {
        raiseAfterWait(held, replacing);
    }
    if (!::FlushFileBuffers(file_.get()) || !clearHidden(file_.get()) ||
        !setDeleteOnClose(file_.get(), false)) {
        raiseLastError(closing);
    }
    if (!::CloseHandle(file_.release())) {
        raiseLastError(closing);
    }

    // One that came in the moment since is waited for again.
    const unsigned long error = wait_.whileHeld([&]() -> unsigned long {
        if (const unsigned long heldError = heldNow(target_, targetPath)) {
            return heldError;
        }
        // ReplaceFileW keeps what belongs to the old file: its attributes,
        // its security and its short name. It fails on a target that went
        // meanwhile.
        if (target_.exists && ::ReplaceFileW(targetPath.c_str(), fileName_.c_str(), nullptr,
                                             REPLACEFILE_IGNORE_MERGE_ERRORS, nullptr, nullptr)) {
            return ERROR_SUCCESS;
        }
        if (target_.exists) {
            const DWORD replaceError = ::GetLastError();
            if (replaceError != ERROR_FILE_NOT_FOUND) {
                return replaceError;
            }
        }
        return ::MoveFileExW(fileName_.c_str(), targetPath.c_str(),
                             MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)
                   ? ERROR_SUCCESS
                   : ::GetLastError();
    });
    if (error != ERROR_SUCCESS) {
        raiseAfterWait(error, replacing);
    }
    placed_ = true;
}

}  // namespace bramwick
