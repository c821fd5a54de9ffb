// What each command line asks for: the edges of the options, "-" and "--",
// the folders of -C, the words that stay ignored, and the line ends of what
// is printed.

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "run/command_line.hpp"

namespace bramwick::testing {
namespace {

using Words = std::vector<std::string_view>;
using Folders = std::vector<std::string>;

// Fixes the line end at "\n", so the expected texts here can be written with plain line feeds.
// Checks of "\r\n" call readCommandLine themselves.
CommandLine read(const Words& words) {
    return readCommandLine(words, "\n");
}

// `shown` is the option as the message prints it, which can differ from the word typed: for
// "--a\nb\x1b[2J\x7f" the caller passes "--a?b?[2J?", with the replacements already made.
std::string refusal(std::string_view shown) {
    return "bramwick: unknown option '" + std::string(shown) + "'; try 'bramwick --help'\n";
}

TEST(CommandLine, WordsAndDosSwitchesStillRunTheJob) {
    // "/C" is an ignored word and not -C, so the "7" after it is no folder. An empty word is
    // ignored too, while a lone "-" passes only behind "--". Behind "--" even --list, --help and
    // -C count as plain words, so the action stays Run and the folders stay empty.
    const std::vector<Words> lines = {{},
                                      {"7"},
                                      {"/N", "7"},
                                      {"/C", "7"},
                                      {""},
                                      {"callers.log"},
                                      {"callers.log", "/X"},
                                      {"--", "--bogus"},
                                      {"--", "-"},
                                      {"--", "--list"},
                                      {"--", "-x", "--list"},
                                      {"--", "--help"},
                                      {"--", "/?"},
                                      {"--", "-C", "board"},
                                      {"7", "--", "-x"}};
    for (const auto& words : lines) {
        // The cases share the expectations below, so the trace prints the words of the one that
        // failed.
        SCOPED_TRACE(::testing::PrintToString(words));
        const CommandLine command = read(words);
        EXPECT_EQ(command.action, Action::Run);
        EXPECT_EQ(command.text, "");
        EXPECT_EQ(command.folders, Folders{});
    }
}

TEST(CommandLine, ListAsksForTheListingRun) {
    // The place of --list does not matter, and giving it twice changes nothing. A "--" after it
    // ends the options but leaves the listing already asked for in force.
    for (const auto& words : std::vector<Words>{{"--list"},
                                                {"7", "--list"},
                                                {"--list", "--list"},
                                                {"--list", "--", "-x"},
                                                {"/N", "--list", "3"}}) {
        SCOPED_TRACE(::testing::PrintToString(words));
        EXPECT_EQ(read(words).action, Action::ListRanking);
    }
}

// -v and --verbose anywhere among the options, with a run or a listing; not
// after "--", nor as the folder of -C.
TEST(CommandLine, VerboseGoesWithARunOrAListing) {
    struct Case {
        Words words;
        Action action;
        bool verbose;
        Folders folders;
    };
    // Verbose is a flag beside the action, so it neither replaces --list nor depends on coming
    // before it, and a second -v leaves it set. In {"-C", "-v"} the -C takes the next word whole:
    // the folder is "-v" and verbose stays false.
    const Case cases[] = {
        {{"-v"}, Action::Run, true, {}},
        {{"--verbose"}, Action::Run, true, {}},
        {{"7", "-v", "/N"}, Action::Run, true, {}},
        {{"--list", "-v"}, Action::ListRanking, true, {}},
        {{"--verbose", "-C", "a", "--list"}, Action::ListRanking, true, {"a"}},
        {{"-v", "-v"}, Action::Run, true, {}},
        {{"--list"}, Action::ListRanking, false, {}},
        {{"--", "-v"}, Action::Run, false, {}},
        {{"-C", "-v"}, Action::Run, false, {"-v"}},
        {{"--directory", "--verbose"}, Action::Run, false, {"--verbose"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.words));
        const CommandLine command = read(c.words);
        EXPECT_EQ(command.action, c.action);
        EXPECT_EQ(command.verbose, c.verbose);
        EXPECT_EQ(command.folders, c.folders);
    }
}

// As make takes them: the folder in the next word (whatever it is) or in the
// option itself, any number of them in their order.
TEST(CommandLine, FolderOptionsNameTheFoldersInTheirOrder) {
    struct Case {
        Words words;
        Action action;
        Folders folders;
    };
    // The joined short form takes all that follows its two characters, so "-C=a" names "=a"; the
    // long form drops one "=" only, so "--directory==a" names "=a" as well. In {"-C", "--", "--",
    // "-x"} the first "--" is the folder and the second ends the options, which is why -x is not
    // refused. Empty and repeated folders are kept as given.
    const Case cases[] = {
        {{"-C", "board"}, Action::Run, {"board"}},
        {{"-Cboard"}, Action::Run, {"board"}},
        {{"--directory=board"}, Action::Run, {"board"}},
        {{"--directory", "board"}, Action::Run, {"board"}},
        {{"-C", "/srv/bbs", "7"}, Action::Run, {"/srv/bbs"}},
        {{"-C", "a", "-Cb", "--directory=c", "--directory", "d"},
         Action::Run,
         {"a", "b", "c", "d"}},
        {{"-C", "a", "-C", "a"}, Action::Run, {"a", "a"}},
        {{"-C", "a", "--list"}, Action::ListRanking, {"a"}},
        {{"--list", "-Ca"}, Action::ListRanking, {"a"}},
        {{"-C", "--list"}, Action::Run, {"--list"}},
        {{"-C", "-x"}, Action::Run, {"-x"}},
        {{"-C", "--"}, Action::Run, {"--"}},
        {{"-C", "--", "--", "-x"}, Action::Run, {"--"}},
        {{"-C", "a", "--", "-C", "b"}, Action::Run, {"a"}},
        {{"-C", ""}, Action::Run, {""}},
        {{"--directory="}, Action::Run, {""}},
        {{"-C=a"}, Action::Run, {"=a"}},
        {{"--directory==a"}, Action::Run, {"=a"}},
        {{"-C", "C:\\BBS\\"}, Action::Run, {"C:\\BBS\\"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.words));
        const CommandLine command = read(c.words);
        EXPECT_EQ(command.action, c.action);
        EXPECT_EQ(command.folders, c.folders);
    }
}

// `option` is the spelling that was typed, so -C and --directory are each named in their own form.
std::string withoutFolder(std::string_view option) {
    return "bramwick: option '" + std::string(option) + "' needs a folder; try 'bramwick --help'\n";
}

// Anything that begins with "-" and is not an option is refused wherever it
// stands, beside --help and --list too; the first such argument is named. A
// -C at the end has no folder to take, and is refused so too.
TEST(CommandLine, UnknownOptionsAreRefusedBeforeAnythingElse) {
    struct Case {
        Words words;
        std::string text;
    };
    // Options match whole and by case: no joined letters ("-hv"), no shortened names
    // ("--dir=board"), no value on a flag ("--list=1"). A word taken as a folder is not checked as
    // an option: in {"-C", "-x", "-y"} the -x is the folder, so -y is the first one refused.
    // Likewise in {"-C", "--bogus", "-C"} only the last -C is at fault. Control bytes show as "?",
    // but the bytes of a UTF-8 letter stay.
    const Case cases[] = {
        {{"--dry-run"}, refusal("--dry-run")},
        {{"-V"}, refusal("-V")},
        {{"-"}, refusal("-")},
        {{"7", "-"}, refusal("-")},
        {{"--bogus"}, refusal("--bogus")},
        {{"--bogus", "--help"}, refusal("--bogus")},
        {{"--help", "--bogus"}, refusal("--bogus")},
        {{"--version", "-x"}, refusal("-x")},
        {{"--list", "-x"}, refusal("-x")},
        {{"--list", "--lsit"}, refusal("--lsit")},
        {{"7", "--list=1"}, refusal("--list=1")},
        {{"--LIST"}, refusal("--LIST")},
        {{"-hv"}, refusal("-hv")},
        {{"-vv"}, refusal("-vv")},
        {{"--verbose=1"}, refusal("--verbose=1")},
        {{"-v", "--Verbose"}, refusal("--Verbose")},
        {{"---"}, refusal("---")},
        {{"--first", "--second"}, refusal("--first")},
        {{"-x", "--", "-y"}, refusal("-x")},
        {{"-c", "board"}, refusal("-c")},
        {{"--C", "board"}, refusal("--C")},
        {{"--dir=board"}, refusal("--dir=board")},
        {{"--directoryboard"}, refusal("--directoryboard")},
        {{"--DIRECTORY=board"}, refusal("--DIRECTORY=board")},
        {{"-C", "board", "--bogus"}, refusal("--bogus")},
        {{"-C", "-x", "-y"}, refusal("-y")},
        {{"--a\nb\x1b[2J\x7f"}, refusal("--a?b?[2J?")},
        {{"--\xC3\xA9t\xC3\xA9"}, refusal("--\xC3\xA9t\xC3\xA9")},
        {{"-C"}, withoutFolder("-C")},
        {{"--directory"}, withoutFolder("--directory")},
        {{"7", "--list", "-C"}, withoutFolder("-C")},
        {{"--help", "-C"}, withoutFolder("-C")},
        {{"-C", "a", "--directory"}, withoutFolder("--directory")},
        {{"-C", "--bogus", "-C"}, withoutFolder("-C")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.words));
        const CommandLine command = read(c.words);
        // Holds for {"--help", "--bogus"} too: a reply found earlier must not hide a later
        // refusal.
        EXPECT_EQ(command.action, Action::Refuse);
        EXPECT_EQ(command.text, c.text);
    }
}

TEST(CommandLine, TheFirstOfHelpAndVersionAnswersAndWinsOverList) {
    // The expected replies come from the reader itself, so the cases check which reply is chosen
    // and not its full wording.
    const std::string help = read({"--help"}).text;
    const std::string version = read({"--version"}).text;
    // With position 0, rfind matches only at the start of the text. These two checks must stop the
    // test on failure, since the cases prove nothing unless the two replies are the right ones and
    // differ.
    ASSERT_EQ(help.rfind("Usage: bramwick [-C DIR]... [--list] [-v]\n", 0), 0u);
    ASSERT_EQ(version.rfind("bramwick ", 0), 0u);
    struct Case {
        Words words;
        // A reference, bound to `help` or `version` above; both outlive the cases.
        const std::string& text;
    };
    const Case cases[] = {
        {{"-h"}, help},
        {{"/?"}, help},
        {{"7", "/?"}, help},
        {{"--help", "--version"}, help},
        {{"--version", "--help"}, version},
        {{"--list", "--help"}, help},
        {{"--version", "--list"}, version},
        {{"--help", "--", "--bogus"}, help},
        {{"-v", "--help"}, help},
        {{"--version", "--verbose"}, version},
        {{"-C", "nowhere", "--help"}, help},
        {{"--version", "--directory=nowhere"}, version},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.words));
        const CommandLine command = read(c.words);
        EXPECT_EQ(command.action, Action::Reply);
        EXPECT_EQ(command.text, c.text);
        // A reply carries no folders, even where -C or --directory was given beside it.
        EXPECT_EQ(command.folders, Folders{});
    }
}

// Every line of a reply, and a refusal's for standard error, ends as the
// platform's text does.
TEST(CommandLine, RepliesEndTheirLinesWithTheLineEndAsked) {
    for (const std::string_view option : {"--help", "--version"}) {
        SCOPED_TRACE(option);
        const std::string lineFeeds = read({option}).text;
        std::string crLineFeeds;
        for (const char byte : lineFeeds) {
            // Builds the expected text by turning each "\n" into "\r\n" and copying the other
            // bytes, so a reply of several lines is checked at every line end and not just the
            // last.
            crLineFeeds += byte == '\n' ? std::string("\r\n") : std::string(1, byte);
        }
        // Must stop the test on an empty reply, because back() on an empty string is undefined.
        // More than one byte also rules out a reply that is a bare line end.
        ASSERT_GT(lineFeeds.size(), 1u);
        ASSERT_EQ(lineFeeds.back(), '\n');
        // A "\r" already in the text would be carried into the expected one and blur the
        // comparison.
        EXPECT_EQ(lineFeeds.find('\r'), std::string::npos);

        EXPECT_EQ(readCommandLine(Words{option}, "\r\n").text, crLineFeeds);
    }
    // Written out in full, since refusal() and withoutFolder() end their lines with "\n" only.
    EXPECT_EQ(readCommandLine(Words{"--bogus"}, "\r\n").text,
              "bramwick: unknown option '--bogus'; try 'bramwick --help'\r\n");
    EXPECT_EQ(readCommandLine(Words{"-C"}, "\r\n").text,
              "bramwick: option '-C' needs a folder; try 'bramwick --help'\r\n");
}

TEST(CommandLine, AFolderThatCannotBeEnteredIsNamedWithTheReason) {
    // The folder, the reason and the line end are all passed in, so no real folder has to fail.
    // The reason follows the colon as given, and the line end closes the line.
    EXPECT_EQ(folderFailureLine("/srv/bbs", "No such file or directory", "\n"),
              "bramwick: cannot change to folder '/srv/bbs': No such file or directory\n");
    // The backslash in the folder is printed as it is, neither doubled nor replaced.
    EXPECT_EQ(folderFailureLine("C:\\BBS", "The system cannot find the file specified", "\r\n"),
              "bramwick: cannot change to folder 'C:\\BBS': The system cannot find the file "
              "specified\r\n");
    // Its control bytes would break the line, as an unknown option's would.
    EXPECT_EQ(folderFailureLine("a\nb\x1b[2J\x7f\xC3\xA9", "Not a directory", "\n"),
              "bramwick: cannot change to folder 'a?b?[2J?\xC3\xA9': Not a directory\n");
}

}  // namespace
}  // namespace bramwick::testing
