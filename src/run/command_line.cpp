#include "run/command_line.hpp"

#include <optional>
#include <utility>

#ifndef BRAMWICK_VERSION
#define BRAMWICK_VERSION "unknown"
#endif

namespace bramwick {

namespace {

constexpr std::string_view usageText =
    "Usage: bramwick [--list]\n"
    "\n"
    "Counts the downloads in a board's caller log and writes the TOP TEN FILES\n"
    "DOWNLOADED bulletin twice: once with ANSI colours and once as plain text.\n"
    "Its settings come from bramwick.cfg in the current directory, seven lines:\n"
    "\n"
    "  1  folder of the caller log, with its closing backslash (C:\\BBS\\)\n"
    "  2  folder of both bulletins, with its closing backslash\n"
    "  3  file name of the ANSI bulletin\n"
    "  4  file name of the plain bulletin\n"
    "  5  (not used)\n"
    "  6  title line of both bulletins; quote it to keep spaces or commas\n"
    "  7  (not used)\n"
    "\n"
    "It reads <line 1>callers.log and writes <line 2><line 3> and <line 2><line 4>.\n"
    "A drive letter X: is the folder that dosdevices/x: in the current directory\n"
    "leads to; letter case in paths is ignored where the name is unambiguous.\n"
    "\n"
    "Exit status: 0 after success; after a failure, the error number of the\n"
    "one-line report (53 File not found, 62 Input past end of file, 61 Disk full...);\n"
    "2 for an unknown option.\n"
    "\n"
    "  --list          read bramwick.cfg and the caller log as a run does, write\n"
    "                  no file, and print the whole ranking in the bulletins'\n"
    "                  order, one line a name: rank, count, name, tab-separated\n"
    "  --help, -h, /?  show this text\n"
    "  --version       show the version\n"
    "  --              end of the options: what follows is ignored\n"
    "\n"
    "Other words (a node number) and DOS switches other than /? are ignored. Any\n"
    "other argument that begins with '-', a lone '-' too, is refused: nothing runs.\n";

// Control bytes would break the refusal's one line; they show as '?'.
std::string shownArgument(std::string_view argument) {
    std::string shown(argument);
    for (char& byte : shown) {
        if (static_cast<unsigned char>(byte) < 0x20 || byte == 0x7F) {
            byte = '?';
        }
    }
    return shown;
}

std::optional<std::string> reply(std::string_view argument) {
    if (argument == "--help" || argument == "-h" || argument == "/?") {
        return std::string(usageText);
    }
    if (argument == "--version") {
        return std::string("bramwick ") + BRAMWICK_VERSION + "\n";
    }
    return std::nullopt;
}

}  // namespace

CommandLine readCommandLine(std::span<const std::string_view> arguments) {
    std::optional<std::string> firstReply;
    bool list = false;
    for (std::string_view argument : arguments) {
        if (argument == "--") {
            break;
        }
        std::optional<std::string> text = reply(argument);
        if (text) {
            if (!firstReply) {
                firstReply = std::move(text);
            }
        } else if (argument == "--list") {
            list = true;
        } else if (argument.starts_with('-')) {
            return {Action::Refuse, "bramwick: unknown option '" + shownArgument(argument) +
                                        "'; try 'bramwick --help'\n"};
        }
    }
    if (firstReply) {
        return {Action::Reply, std::move(*firstReply)};
    }
    return {list ? Action::ListRanking : Action::Run, {}};
}

}  // namespace bramwick
