#pragma once
// How a run ends, and a listing run and a reply too. A failure ends the steps
// at once and is caught in one place, RunEnding::attempt(); it tells of
// itself in the report (below what the screen shows, or on standard error),
// in the line on standard error that names its file and why, so that a
// nightly `bramwick >/dev/null` says what went wrong, and in the exit status;
// a run on the terminal waits for a key before it gives the terminal back.
// The lines after a run (closing_lines.hpp) follow, after a success too.

#include <array>
#include <cstddef>
#include <new>
#include <optional>
#include <string>
#include <string_view>

#include "platform/file_system.hpp"
#include "platform/run_error.hpp"
#include "platform/terminal.hpp"
#include "run/console.hpp"
#include "run/escaped_bytes.hpp"
#include "run/run_position.hpp"
#include "run/run_results.hpp"
#include "run/run_step.hpp"

namespace bramwick {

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

// "bramwick: <completed path>: <message> (<reason>)" and `lineEnd`, for a
// failure in the step where `position` stands, the path the one that step
// opened last, completed by `files`, its control bytes escaped
// (Escaping::ControlBytes) as `destination` needs them; what the step was
// doing stands for the path where the step had no file in hand, and the
// reason is left out where there is none to give. A path joined from a
// folder line that could not be opened gets what may be wrong with that line.
std::string failureLine(const RunError& error, const RunPosition& position, const FileSystem& files,
                        const RunResults& results, Destination destination,
                        std::string_view lineEnd);

// The exit status of a run that ended with this error.
int exitStatus(const RunError& error);

// The ending of the steps that `position` and `results` follow: what the
// failure says, if they failed, and the lines after them. `files` is the
// platform's, which completes the paths that the position kept.
class RunEnding {
  public:
    RunEnding(const Terminal& terminal, const FileSystem& files, const RunPosition& position,
              const RunResults& results)
        : terminal_(terminal), files_(files), position_(position), results_(results) {}

    // Does `steps`; a RunError, or memory that runs out, ends them as the
    // failure of the step under way. Their values are gone when this returns,
    // their memory given back for the ending.
    template <typename Steps>
    void attempt(Steps steps) {
        try {
            steps();
        } catch (const RunError& error) {
            failure_ = error;
        } catch (const std::bad_alloc&) {
            // Raised by whatever asked for the memory.
            failure_ = RunError(ErrorNumber::OutOfMemory, Operation::AllocateMemory);
        }
    }

    // After a failure, the report below what the screen shows (`console`'s,
    // or without one, its screen model never made, as it is), the line on
    // standard error unless that is the screen's terminal, where the line
    // would land in the display, and the key prompt.
    void reportOnTheScreen(Console* console);
    // After a failure, the report and the line on standard error.
    void reportOnStandardError();
    // The failure's line if it is still to come, then the lines after the
    // steps (the summary under `verbose` after a success); the exit status.
    int finish(bool verbose);

  private:
    void writeFailureLine();
    void writeClosingLines(bool verbose);

    const Terminal& terminal_;
    const FileSystem& files_;
    const RunPosition& position_;
    const RunResults& results_;
    // The failure: a few numbers, no memory of its own.
    std::optional<RunError> failure_;
    bool lineWritten_ = false;
};

}  // namespace bramwick
