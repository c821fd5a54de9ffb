/*
 * Turns the arguments into one CommandLine in a single pass from left to right, and holds the
 * texts for replies and refusals. A refusal returns at once, while a reply is only remembered
 * until the pass ends, which is how an unknown option after --help still wins. Nothing is printed
 * and no folder is entered here; the caller acts on the result.
 */
#include "run/command_line.hpp"

#include <cstddef>
#include <optional>
#include <utility>

#ifndef BRAMWICK_VERSION
// Has to be a string literal when the build defines it, since versionText joins it to its
// neighbours at compile time.
#define BRAMWICK_VERSION "unknown"
#endif

namespace bramwick {

namespace {

// Every line, the last included, needs its '\n': withLineEnds drops whatever follows the last one.
constexpr std::string_view usageText =
    "Usage: bramwick [-C DIR]... [--list] [-v]\n"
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
    "2 for an unknown option or a folder that -C cannot enter.\n"
    "\n"
    "  -C DIR          work in the folder DIR, as if started there; also -CDIR and\n"
    "                  --directory=DIR. Several go in turn, each from the one before\n"
    "  --list          the dry run: read bramwick.cfg and the caller log as a run\n"
    "                  does, write no file, and print the whole ranking in the\n"
    "                  bulletins' order, one line a name: rank, count, name,\n"
    "                  tab-separated\n"
    "  -v, --verbose   after the run, one line on standard error: the download\n"
    "                  entries counted, those without a file name, the different\n"
    "                  names, and the bulletins written (or the rows listed)\n"
    "  --help, -h, /?  show this text\n"
    "  --version       show the version and the license\n"
    "  --              end of the options: what follows is ignored\n"
    "\n"
    "Other words (a node number) and DOS switches other than /? are ignored. Any\n"
    "other argument that begins with '-', a lone '-' too, is refused: nothing runs.\n"
    "\n"
    "The whole manual: man bramwick (on Windows, bramwick.txt beside bramwick.exe).\n";

constexpr std::string_view versionText =
    "bramwick " BRAMWICK_VERSION
    "\n"
    "Copyright (C) 2026 the bramwick developers\n"
    "License: MIT <https://opensource.org/licenses/MIT>\n"
    "This is free software: you are free to change and redistribute it.\n"
    "There is NO WARRANTY, to the extent permitted by law.\n";

// Control bytes would break the refusal's one line; they show as '?'.
std::string shownArgument(std::string_view argument) {
    std::string shown(argument);
    for (char& byte : shown) {
        // Without the cast, bytes from 0x80 up would be negative where char is signed and would
        // all turn into '?'.
        if (static_cast<unsigned char>(byte) < 0x20 || byte == 0x7F) {
            byte = '?';
        }
    }
    return shown;
}

// Swaps each '\n' for `lineEnd`: with CR LF, "a\nb\n" becomes "a\r\nb\r\n".
std::string withLineEnds(std::string_view text, std::string_view lineEnd) {
    std::string ended;
    for (std::size_t end = text.find('\n'); end != std::string_view::npos; end = text.find('\n')) {
        ended.append(text.substr(0, end)).append(lineEnd);
        text.remove_prefix(end + 1);
    }
    return ended;
}

// The views returned point at constants that last as long as the program, so they may be kept
// after the call.
std::optional<std::string_view> reply(std::string_view argument) {
    if (argument == "--help" || argument == "-h" || argument == "/?") {
        return usageText;
    }
    if (argument == "--version") {
        return versionText;
    }
    return std::nullopt;
}

// Alone it takes the next word as its folder, in readCommandLine; with '=' attachedFolder splits
// it.
constexpr std::string_view folderLongOption = "--directory";

// The folder that "-CDIR" or "--directory=DIR" names in the argument itself.
std::optional<std::string_view> attachedFolder(std::string_view argument) {
    if (argument.starts_with("-C")) {
        return argument.substr(2);
    }
    // The '=' must follow directly: "--directoryX" gives no folder here and ends up refused as an
    // unknown option.
    if (argument.starts_with(folderLongOption) &&
        argument.substr(folderLongOption.size()).starts_with('=')) {
        return argument.substr(folderLongOption.size() + 1);
    }
    return std::nullopt;
}

// A refusal carries no folders and is never verbose, whatever was gathered before it.
CommandLine refusal(std::string text, std::string_view lineEnd) {
    return {Action::Refuse,
            std::move(text) + "; try 'bramwick --help'" + std::string(lineEnd),
            {},
            false};
}

}  // namespace

CommandLine readCommandLine(std::span<const std::string_view> arguments, std::string_view lineEnd) {
    std::optional<std::string_view> firstReply;
    bool list = false;
    bool verbose = false;
    std::vector<std::string> folders;
    // Counts by index because -C also uses up the argument after it.
    for (std::size_t at = 0; at < arguments.size(); ++at) {
        const std::string_view argument = arguments[at];
        if (argument == "--") {
            break;
        }
        const std::optional<std::string_view> text = reply(argument);
        if (text) {
            // Later replies are passed over, but the loop goes on, since an argument still to come
            // may be refused.
            if (!firstReply) {
                firstReply = text;
            }
        } else if (argument == "--list") {
            list = true;
        } else if (argument == "-v" || argument == "--verbose") {
            verbose = true;
        } else if (argument == "-C" || argument == folderLongOption) {
            // Checked before the index moves on, so that the step below cannot read past the last
            // argument.
            if (at + 1 == arguments.size()) {
                return refusal("bramwick: option '" + std::string(argument) + "' needs a folder",
                               lineEnd);
            }
            // The word is taken unread and the loop then skips it: "-C --help" names a folder
            // "--help" and prints no help, and "-C --" does not end the options.
            folders.emplace_back(arguments[++at]);
        } else if (const std::optional<std::string_view> folder = attachedFolder(argument)) {
            folders.emplace_back(*folder);
        } else if (argument.starts_with('-')) {
            // Reached only after every known option has been tried, so the order of these branches
            // matters. A word without a leading '-' matches none of them and is ignored.
            return refusal("bramwick: unknown option '" + shownArgument(argument) + "'", lineEnd);
        }
    }
    // Folders, --list and -v are dropped here: a reply needs none of them.
    if (firstReply) {
        return {Action::Reply, withLineEnds(*firstReply, lineEnd), {}, false};
    }
    // Folders keep the order they were given in, both forms of -C mixed, because each is entered
    // from the one before.
    return {list ? Action::ListRanking : Action::Run, {}, std::move(folders), verbose};
}

// The folder is shown as a refused argument is, its control bytes as '?', so that it cannot break
// the line.
std::string folderFailureLine(std::string_view folder, std::string_view reason,
                              std::string_view lineEnd) {
    return "bramwick: cannot change to folder '" + shownArgument(folder) +
           "': " + std::string(reason) + std::string(lineEnd);
}

}  // namespace bramwick
