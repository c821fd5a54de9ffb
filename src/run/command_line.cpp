#include "run/command_line.hpp"

#ifndef BRAMWICK_VERSION
#define BRAMWICK_VERSION "unknown"
#endif

namespace bramwick {

namespace {

constexpr std::string_view usageText =
    "Usage: bramwick\n"
    "\n"
    "Counts the downloads in a board's caller log and writes the TOP TEN FILES\n"
    "DOWNLOADED bulletin twice: once with ANSI colours and once as plain text.\n"
    "It takes no arguments; its settings come from bramwick.cfg in the current\n"
    "directory, seven lines:\n"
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
    "one-line report (53 File not found, 62 Input past end of file, 61 Disk full...).\n"
    "\n"
    "  --help, -h, /?  show this text\n"
    "  --version       show the version\n";

}  // namespace

std::optional<std::string> commandLineReply(std::span<const std::string_view> arguments) {
    for (std::string_view argument : arguments) {
        if (argument == "--help" || argument == "-h" || argument == "/?") {
            return std::string(usageText);
        }
        if (argument == "--version") {
            return std::string("bramwick ") + BRAMWICK_VERSION + "\n";
        }
    }
    return std::nullopt;
}

}  // namespace bramwick
