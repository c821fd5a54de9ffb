/*
 * Checks a DOS path and turns it into the full wide path that Windows calls take. checkWindowsPath
 * has checkDosPath take the path apart, handing it startDepth so that the depth of a relative
 * path's starting folder is known. The checked parts are joined again, widened one by one from the
 * ANSI code page, completed by Windows and, when long, given the long form's prefix. Failures
 * found here are raised as a RunError for the operation passed in.
 */
#include "platform/windows/windows_path.hpp"

#include "platform/windows/windows_api.hpp"

#include <climits>
#include <cstddef>

#include "platform/dos_path.hpp"

namespace bramwick {

namespace {

// The longest path the long form reaches, its ending NUL included.
constexpr std::size_t longPathLimit = 32767;

[[noreturn]] void raise(ErrorNumber number, Operation operation) {
    throw RunError(number, operation);
}

// Empty when Windows cannot complete the path; both callers test for that. A buffer too small
// makes the call return the needed size, NUL counted, and the loop tries again with it.
std::wstring fullPathOf(const std::wstring& path) {
    std::wstring full(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length =
            ::GetFullPathNameW(path.c_str(), static_cast<DWORD>(full.size()), full.data(), nullptr);
        if (length == 0) {
            return {};
        }
        if (length < full.size()) {
            full.resize(length);
            return full;
        }
        full.resize(length);
    }
}

// Parts below the root: "C:\" and "\\server\share\" are depth 0.
std::size_t depthOf(std::wstring_view full) {
    // In \\server\share\a\b the first find stops at the backslash after server and the second at
    // the one after share, which leaves a and b: depth 2. Without those backslashes nothing is
    // left to count and the depth is 0. C:\BBS is counted from after the colon and gives 1.
    std::size_t start = 0;
    if (full.starts_with(L"\\\\")) {
        start = full.find(L'\\', 2);
        start = start == std::wstring_view::npos ? full.size() : full.find(L'\\', start + 1);
        start = start == std::wstring_view::npos ? full.size() : start;
    } else if (full.size() >= 2 && full[1] == L':') {
        start = 2;
    }
    std::size_t depth = 0;
    bool inPart = false;
    for (std::size_t i = start; i < full.size(); ++i) {
        if (full[i] == L'\\' || full[i] == L'/') {
            inPart = false;
        } else if (!inPart) {
            inPart = true;
            ++depth;
        }
    }
    return depth;
}

// The folder a relative path starts in: the current directory of its drive.
// Raises "Device unavailable" for a drive that Windows does not know.
std::size_t startDepth(const DosPath& parsed, Operation operation) {
    std::wstring current;
    if (parsed.drive) {
        const wchar_t root[] = {static_cast<wchar_t>(*parsed.drive), L':', L'\\', L'\0'};
        const UINT type = ::GetDriveTypeW(root);
        if (type == DRIVE_NO_ROOT_DIR || type == DRIVE_UNKNOWN) {
            throw RunError(ErrorNumber::DeviceUnavailable, operation, FailureCause::MissingDrive);
        }
        if (parsed.absolute) {
            return 0;
        }
        // Two characters only, "C:" without its backslash: Windows completes that to the drive's
        // current directory, where "C:\" would give the root.
        current = fullPathOf(std::wstring(root, 2));
    } else {
        if (parsed.absolute) {
            return 0;
        }
        current = fullPathOf(L".");
    }
    if (current.empty()) {
        raise(ErrorNumber::DeviceUnavailable, operation);
    }
    return depthOf(current);
}

}  // namespace

std::wstring widen(std::string_view bytes, Operation operation) {
    if (bytes.empty()) {
        return {};
    }
    if (bytes.size() > static_cast<std::size_t>(INT_MAX)) {
        raise(ErrorNumber::BadFileName, operation);
    }
    const int size = static_cast<int>(bytes.size());
    // This call only measures. As the size is passed in, no closing NUL is added to the count.
    const int length = ::MultiByteToWideChar(CP_ACP, 0, bytes.data(), size, nullptr, 0);
    if (length <= 0) {
        raise(ErrorNumber::BadFileName, operation);
    }
    std::wstring wide(static_cast<std::size_t>(length), L'\0');
    ::MultiByteToWideChar(CP_ACP, 0, bytes.data(), size, wide.data(), length);
    return wide;
}

std::wstring usableForm(std::wstring full) {
    // The closing NUL needs room too: 259 characters stay as they are, 260 get the prefix.
    // \\server\share\x becomes \\?\UNC\server\share\x, and a path already in the long form is
    // returned unchanged.
    if (full.size() < MAX_PATH || full.starts_with(L"\\\\?\\")) {
        return full;
    }
    if (full.starts_with(L"\\\\")) {
        return L"\\\\?\\UNC\\" + full.substr(2);
    }
    return L"\\\\?\\" + full;
}

WindowsPath checkWindowsPath(std::string_view dosPath, Operation operation) {
    const DosPath checked = checkDosPath(
        dosPath, operation, [&](const DosPath& parsed) { return startDepth(parsed, operation); });

    std::wstring joined;
    if (checked.drive) {
        joined += static_cast<wchar_t>(*checked.drive);
        joined += L':';
    }
    if (checked.absolute) {
        joined += L'\\';
    }
    for (const std::string& folder : checked.folders) {
        joined += widen(folder, operation);
        joined += L'\\';
    }
    joined += widen(checked.name, operation);
    // A bare "C:" becomes "C:." and an empty path ".", both naming a current folder.
    if (joined.empty() || joined.back() == L':') {
        joined += L'.';
    }

    WindowsPath path;
    path.namesFolder = checked.name.empty();
    path.full = fullPathOf(joined);
    if (path.full.empty()) {
        raise(ErrorNumber::BadFileName, operation);
    }
    // Room for the long form's prefix and for the hidden name of a replacement.
    if (path.full.size() + 8 >= longPathLimit) {
        raise(ErrorNumber::BadFileName, operation);
    }
    path.full = usableForm(std::move(path.full));
    return path;
}

}  // namespace bramwick
