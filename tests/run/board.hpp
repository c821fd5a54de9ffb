#pragma once
// A board in memory for whole runs and listing runs: bramwick.cfg naming the
// folders LOGS\ and BULL\, a caller log, yesterday's two bulletins, a
// redirected terminal, a break key that records its calls and a clock.

#include <string>
#include <string_view>
#include <vector>

#include "support/fake_terminal.hpp"
#include "support/memory_file_system.hpp"
#include "support/recording_break_key.hpp"
#include "support/scripted_clock.hpp"

namespace bramwick::testing {

inline constexpr const char* settingsPath = "bramwick.cfg";
inline constexpr const char* logPath = "LOGS\\callers.log";
inline constexpr const char* ansiPath = "BULL\\TOP.ANS";
inline constexpr const char* plainPath = "BULL\\TOP.TXT";
inline constexpr const char* boardSettings =
    "LOGS\\\r\nBULL\\\r\nTOP.ANS\r\nTOP.TXT\r\n\r\nTitle\r\n\r\n";
inline constexpr const char* twoDownloads =
    "Downloaded    D:\\UP\\GAME.ZIP at 08:13:02\r\n"
    "Downloaded    D:\\UP\\TOOL.ARJ at 09:01:44\r\n";
inline constexpr const char* oldAnsi = "the ANSI bulletin of yesterday\r\n";
inline constexpr const char* oldPlain = "the plain bulletin of yesterday\r\n";

struct Board {
    MemoryFileSystem files;
    FakeTerminal terminal = FakeTerminal::redirected();
    RecordingBreakKey breakKey;
    ScriptedClock clock{{{1995, 12, 21}}};

    // `log` is the caller log's bytes.
    explicit Board(std::string_view log = twoDownloads);

    int run();
    int list();
    // The bytes of the file at `path`, or "(none)".
    std::string file(std::string_view path) const;
    // Every file as "path=bytes", in the order of the paths.
    std::vector<std::string> contents() const;
};

}  // namespace bramwick::testing
