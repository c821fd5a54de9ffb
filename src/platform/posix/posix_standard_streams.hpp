#pragma once
// Standard output and standard error of a POSIX process, and what they lead
// to.

#include <string_view>

#include "platform/standard_streams.hpp"
#include "platform/terminal.hpp"

namespace bramwick {

class PosixStandardStreams final : public StandardStreams {
  public:
    void writeOutput(std::string_view bytes) override;
    void writeListing(std::string_view bytes) override;
    void writeError(std::string_view bytes) override;
};

// Found once: a job moved between foreground and background later keeps the
// output it began with. Standard output is the run's terminal only where the
// run is in that terminal's foreground when it starts: started in the
// background (`bramwick &`) it writes there as to a file, and leaves the
// modes to the shell.
TerminalFacts posixTerminalFacts();

}  // namespace bramwick
