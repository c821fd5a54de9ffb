#pragma once
// What the arguments ask for: a run, a listing run, a text to print instead,
// or a refusal of an option the program does not know; and the folders a
// run starts in.

#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace bramwick {

// The exit status of a refused command line, or of a folder that -C cannot
// enter; no error number of a run is 2.
inline constexpr int usageErrorStatus = 2;

enum class Action {
    Run,          // the job: both bulletins
    ListRanking,  // the ranking on standard output, no file written
    Reply,        // `text` to standard output, exit status 0 if it got there
    Refuse,       // `text` to standard error, exit status usageErrorStatus
};

struct CommandLine {
    Action action = Action::Run;
    std::string text;
    // For a run and a listing run: the folders of -C in their order, each
    // entered from the one before, before anything is read.
    std::vector<std::string> folders;
    // -v, --verbose: a line on standard error of what a run did.
    bool verbose = false;
};

// An argument that begins with "-" must be a known option ("-" alone
// included), wherever it stands: an unknown one is refused even beside
// --help. "--" ends the options. Other words (a node number that an event
// passes) and DOS switches other than /? are ignored, so that a board's event
// may pass what it passes to every program.
// Of --help and --version the first one answers; either one wins over --list.
// -C takes its folder as make does: "-C DIR", "-CDIR", "--directory=DIR" or
// "--directory DIR"; the word after "-C" is the folder whatever it is.
// -v and --verbose go with a run or a listing run.
// Each line of a reply or a refusal ends in `lineEnd`, as the platform ends
// lines of text.
CommandLine readCommandLine(std::span<const std::string_view> arguments, std::string_view lineEnd);

// The line for standard error when `folder` of -C cannot be entered, for the
// system's `reason`, ended in `lineEnd`.
std::string folderFailureLine(std::string_view folder, std::string_view reason,
                              std::string_view lineEnd);

}  // namespace bramwick
