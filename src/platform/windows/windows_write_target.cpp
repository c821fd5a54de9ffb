/*
 * Settles which file a write will replace or create, and refuses unsuitable targets before any
 * data is written. findWriteTarget splits the path, returns early for a new name in an existing
 * folder, and otherwise runs checkReplaceable under the caller's wait until the file is free or
 * the wait gives up. The check keeps neither handle nor lock, so its answer holds only for that
 * moment.
 */
#include "platform/windows/windows_write_target.hpp"

#include "platform/windows/windows_api.hpp"

#include "platform/run_error.hpp"
#include "platform/windows/unique_handle.hpp"
#include "platform/windows/windows_error_mapping.hpp"

namespace bramwick {

namespace {

constexpr Operation operation = Operation::OpenForWriting;

[[noreturn]] void refuse() {
    throw RunError(ErrorNumber::PathFileAccessError, operation);
}

// The entry's name as the folder holds it.
std::wstring storedName(const std::wstring& full, std::wstring given) {
    WIN32_FIND_DATAW found{};
    const HANDLE search = ::FindFirstFileW(full.c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) {
        return given;
    }
    ::FindClose(search);
    return found.cFileName;
}

}  // namespace

// A program that holds the file without sharing writing or deletion is a
// conflict here, not a failed commit; a lock on any part of it keeps it from
// being taken whole.
ReplaceCheck checkReplaceable(const std::wstring& full) {
    // Sharing everything means a conflict comes from the other program's access or sharing, not
    // from limits set here.
    const UniqueHandle file(::CreateFileW(full.c_str(), GENERIC_WRITE | DELETE,
                                          FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                          nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file) {
        return {::GetLastError(), false};
    }
    // A device counts as success with its flag set, and returns before the lock meant for disk
    // files.
    if (::GetFileType(file.get()) != FILE_TYPE_DISK) {
        return {ERROR_SUCCESS, true};
    }
    // Offset zero with both length halves at MAXDWORD covers the whole file; failing immediately
    // leaves the waiting to whileHeld.
    OVERLAPPED whole{};
    if (!::LockFileEx(file.get(), LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, MAXDWORD,
                      MAXDWORD, &whole)) {
        return {::GetLastError(), false};
    }
    ::UnlockFileEx(file.get(), 0, MAXDWORD, MAXDWORD, &whole);
    return {};
}

WindowsWriteTarget findWriteTarget(const WindowsPath& path, HeldFileWait& wait) {
    if (path.namesFolder) {
        refuse();
    }
    const std::size_t split = path.full.find_last_of(L'\\');
    WindowsWriteTarget target{path.full.substr(0, split + 1), path.full.substr(split + 1), false};

    const DWORD attributes = ::GetFileAttributesW(path.full.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        const DWORD error = ::GetLastError();
        if (error != ERROR_FILE_NOT_FOUND) {
            raiseSystemError(error, operation);
        }
        // The name is new; only its folder must be there.
        const DWORD folder = ::GetFileAttributesW(target.folder.c_str());
        if (folder == INVALID_FILE_ATTRIBUTES || (folder & FILE_ATTRIBUTE_DIRECTORY) == 0) {
            throw RunError(ErrorNumber::PathNotFound, operation, long{ERROR_PATH_NOT_FOUND});
        }
        return target;
    }
    if ((attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_READONLY)) != 0) {
        refuse();
    }
    // Declared outside the lambda so that the last attempt's device flag outlives the wait, which
    // returns only the code.
    ReplaceCheck check;
    const unsigned long error = wait.whileHeld([&] {
        check = checkReplaceable(path.full);
        return check.error;
    });
    if (error != ERROR_SUCCESS) {
        raiseAfterWait(error, operation);
    }
    if (check.device) {
        refuse();
    }
    target.name = storedName(path.full, std::move(target.name));
    target.exists = true;
    return target;
}

}  // namespace bramwick
