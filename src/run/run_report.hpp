#pragma once
// How a run that failed ends: the one-line report, the key prompt and the
// exit status.

#include <array>
#include <cstddef>
#include <string_view>

#include "platform/run_error.hpp"
#include "platform/terminal.hpp"
#include "run/console.hpp"
#include "run/run_step.hpp"

namespace bramwick {

inline constexpr const char* programName = "BRAMWICK";
inline constexpr const char* keyPromptText = "Hit any key to return to system";

// The report's bytes: CR LF, the message, " in module BRAMWICK at address ",
// the step and the operation as two groups of four hex digits, CR LF. Made
// without allocating, so that it can report that memory ran out.
class RunReport {
  public:
    RunReport(const RunError& error, RunStep step);

    std::string_view bytes() const { return {bytes_.data(), length_}; }

  private:
    void append(std::string_view text);

    std::array<char, 96> bytes_{};
    std::size_t length_ = 0;
};

// The wait for a key, shown only when standard input and output are both the terminal.
void keyPrompt(Console& console, Terminal& terminal);

// The exit status of a run that ended with this error.
int exitStatus(const RunError& error);

}  // namespace bramwick
