/*
 * Sends display, listing and error bytes to the standard handles, and reports which handles are
 * consoles. Display bytes take the run mode's classic console while it has one. Bytes passed to
 * writeAll are dropped silently on failure, whereas a failed listing write raises an error.
 */
#include "platform/windows/windows_standard_streams.hpp"

#include <algorithm>

#include "platform/windows/handle_writes.hpp"
#include "platform/windows/windows_error_mapping.hpp"

namespace bramwick {

WindowsStandardStreams::WindowsStandardStreams(WindowsRunMode& runMode)
    : runMode_(runMode),
      output_(::GetStdHandle(STD_OUTPUT_HANDLE)),
      error_(::GetStdHandle(STD_ERROR_HANDLE)) {}

void WindowsStandardStreams::writeOutput(std::string_view bytes) {
    // Asked anew at each write, since leave() destroys the object behind this pointer; never keep
    // it.
    if (ClassicConsole* classic = runMode_.classicConsole()) {
        classic->write(bytes);
    } else {
        writeAll(output_, bytes);
    }
}

void WindowsStandardStreams::writeListing(std::string_view bytes) {
    constexpr Operation writing = Operation::WriteBlock;
    while (!bytes.empty()) {
        DWORD written = 0;
        // At most 1 MiB a call, which also fits a DWORD: 2,500,000 bytes go as 1,048,576 twice,
        // then 402,848.
        const auto count = static_cast<DWORD>(std::min<std::size_t>(bytes.size(), 1u << 20));
        if (!::WriteFile(output_, bytes.data(), count, &written, nullptr)) {
            raiseLastError(writing);
        }
        // Success with nothing written would leave bytes unchanged and loop forever, so it ends as
        // a full disk.
        if (written == 0) {
            throw RunError(ErrorNumber::DiskFull, writing);
        }
        bytes.remove_prefix(written);
    }
}

void WindowsStandardStreams::writeError(std::string_view bytes) {
    writeAll(error_, bytes);
}

namespace {

bool isConsole(HANDLE handle) {
    DWORD mode = 0;
    // GetConsoleMode succeeds only on a console handle, so a file or pipe gives false.
    return handle != nullptr && handle != INVALID_HANDLE_VALUE && ::GetConsoleMode(handle, &mode);
}

}  // namespace

TerminalFacts windowsTerminalFacts() {
    TerminalFacts facts;
    facts.inputIsTerminal = isConsole(::GetStdHandle(STD_INPUT_HANDLE));
    facts.outputIsTerminal = isConsole(::GetStdHandle(STD_OUTPUT_HANDLE));
    facts.canPlaceCursor = facts.outputIsTerminal;
    facts.outputReachesTerminal = facts.outputIsTerminal;
    facts.errorReachesTerminal = isConsole(::GetStdHandle(STD_ERROR_HANDLE));
    facts.errorIsTheScreen = facts.outputIsTerminal && facts.errorReachesTerminal;
    facts.textLineEnd = "\r\n";
    return facts;
}

}  // namespace bramwick
