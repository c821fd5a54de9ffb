#pragma once
// Standard output and standard error of a Windows console program, and what
// they lead to. While the run mode has a console without virtual-terminal
// processing, standard output's bytes go through its classic calls
// (WindowsRunMode::classicConsole()).

#include "platform/windows/windows_api.hpp"

#include <string_view>

#include "platform/standard_streams.hpp"
#include "platform/terminal.hpp"
#include "platform/windows/windows_run_mode.hpp"

namespace bramwick {

class WindowsStandardStreams final : public StandardStreams {
  public:
    explicit WindowsStandardStreams(WindowsRunMode& runMode);

    void writeOutput(std::string_view bytes) override;
    void writeListing(std::string_view bytes) override;
    void writeError(std::string_view bytes) override;

  private:
    WindowsRunMode& runMode_;
    HANDLE output_;
    HANDLE error_;
};

// Every console places its cursor, through sequences or through calls, and
// a process has one console: standard error on it is on the screen's. Text
// for a reader ends its lines as Windows' own text files and tools do.
TerminalFacts windowsTerminalFacts();

}  // namespace bramwick
