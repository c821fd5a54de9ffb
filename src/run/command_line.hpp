#pragma once
// What the arguments ask for: a run, a listing run, a text to print instead,
// or a refusal of an option the program does not know.

#include <span>
#include <string>
#include <string_view>

namespace bramwick {

// The exit status of a refused command line; no error number of a run is 2.
inline constexpr int usageErrorStatus = 2;

enum class Action {
    Run,          // the job: both bulletins
    ListRanking,  // the ranking on standard output, no file written
    Reply,        // `text` to standard output, exit status 0
    Refuse,       // `text` to standard error, exit status usageErrorStatus
};

struct CommandLine {
    Action action = Action::Run;
    std::string text;
};

// An argument that begins with "-" must be a known option ("-" alone
// included), wherever it stands: an unknown one is refused even beside
// --help. "--" ends the options. Other words (a node number that an event
// passes) and DOS switches other than /? are ignored, as they always were.
// Of --help and --version the first one answers; either one wins over --list.
CommandLine readCommandLine(std::span<const std::string_view> arguments);

}  // namespace bramwick
