/*
 * Starts a program with its output and error text caught in pipes and its input read from NUL,
 * waits for it and hands back the texts and the exit status. The arguments are first joined into
 * one quoted command line, as Windows passes a single string. After the start the parent closes
 * its copies of the child's handles, and only then drains both pipes to their end and asks for the
 * status. Handle owners close what is left when the function returns.
 */
#include "platform/windows/windows_api.hpp"

#include <stdexcept>
#include <string>
#include <thread>

#include "support/child_process.hpp"

namespace bramwick::testing {

namespace {

struct Handle {
    // INVALID_HANDLE_VALUE alone stands for empty, so the constructor turns a null handle into it
    // and close() needs one test.
    HANDLE handle = INVALID_HANDLE_VALUE;
    Handle() = default;
    explicit Handle(HANDLE h) : handle(h == nullptr ? INVALID_HANDLE_VALUE : h) {}
    ~Handle() { close(); }
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;
    void close() {
        if (handle != INVALID_HANDLE_VALUE) {
            CloseHandle(handle);
        }
        handle = INVALID_HANDLE_VALUE;
    }
};

// The child's end is inherited, ours is not.
struct Pipe {
    Handle readEnd;
    Handle writeEnd;
    Pipe() {
        SECURITY_ATTRIBUTES inherited{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
        if (!CreatePipe(&readEnd.handle, &writeEnd.handle, &inherited, 0) ||
            !SetHandleInformation(readEnd.handle, HANDLE_FLAG_INHERIT, 0)) {
            throw std::runtime_error("CreatePipe");
        }
    }
};

std::string drain(HANDLE pipe) {
    std::string text;
    char buffer[65536];
    DWORD got = 0;
    // ReadFile fails once no write end is left open and the pipe is empty, which is the normal way
    // out of this loop.
    while (ReadFile(pipe, buffer, sizeof buffer, &got, nullptr) && got > 0) {
        text.append(buffer, got);
    }
    return text;
}

// One argument as the C runtime splits a command line: quoted when it holds
// a space, a tab or a quote, with backslashes doubled before a quote.
std::wstring quoted(const std::string& argument) {
    const std::wstring wide(argument.begin(), argument.end());
    if (!wide.empty() && wide.find_first_of(L" \t\"") == std::wstring::npos) {
        return wide;
    }
    std::wstring text = L"\"";
    std::size_t backslashes = 0;
    for (const wchar_t c : wide) {
        if (c == L'\\') {
            ++backslashes;
            continue;
        }
        // Backslashes are held back until the next character is known. Before a quote, two of them
        // become 2 * 2 + 1 = 5, the last escaping the quote; before another character they stay
        // two.
        text.append(c == L'"' ? backslashes * 2 + 1 : backslashes, L'\\');
        backslashes = 0;
        text += c;
    }
    // Backslashes at the end stand before the closing quote, so they are doubled to keep that
    // quote from being escaped.
    text.append(backslashes * 2, L'\\');
    text += L'"';
    return text;
}

}  // namespace

ChildResult runChild(const std::vector<std::string>& arguments, const ChildOptions& options) {
    std::wstring commandLine;
    for (const std::string& argument : arguments) {
        if (!commandLine.empty()) {
            commandLine += L' ';
        }
        commandLine += quoted(argument);
    }
    Pipe out;
    Pipe err;
    SECURITY_ATTRIBUTES inherited{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    Handle nothing(CreateFileW(L"NUL", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherited,
                               OPEN_EXISTING, 0, nullptr));
    if (nothing.handle == INVALID_HANDLE_VALUE) {
        throw std::runtime_error("NUL");
    }

    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = nothing.handle;
    startup.hStdOutput = out.writeEnd.handle;
    startup.hStdError = options.errorsToOutput ? out.writeEnd.handle : err.writeEnd.handle;
    PROCESS_INFORMATION process{};
    const std::wstring folder = options.folder.wstring();
    // The program is looked up on PATH when the first argument names no folder.
    if (!CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, TRUE, 0, nullptr,
                        folder.empty() ? nullptr : folder.c_str(), &startup, &process)) {
        ChildResult failed;
        failed.exitStatus = 127;
        return failed;
    }
    const Handle processHandle(process.hProcess);
    const Handle threadHandle(process.hThread);
    // While the parent still held a write end, drain() would not see the end of that pipe, even
    // after the child had exited.
    out.writeEnd.close();
    err.writeEnd.close();
    nothing.close();

    // Both pipes at once, so that neither can fill up and stall the child.
    ChildResult result;
    std::thread errors([&] { result.standardError = drain(err.readEnd.handle); });
    result.standardOutput = drain(out.readEnd.handle);
    errors.join();
    WaitForSingleObject(process.hProcess, INFINITE);
    DWORD status = 0;
    result.exitStatus =
        GetExitCodeProcess(process.hProcess, &status) ? static_cast<int>(status) : -1;
    return result;
}

}  // namespace bramwick::testing
