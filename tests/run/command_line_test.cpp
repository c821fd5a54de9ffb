// What each command line asks for: the edges of the options, "-" and "--",
// and the words that stay ignored.

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "run/command_line.hpp"

namespace bramwick::testing {
namespace {

using Words = std::vector<std::string_view>;

CommandLine read(const Words& words) {
    return readCommandLine(words);
}

std::string refusal(std::string_view shown) {
    return "bramwick: unknown option '" + std::string(shown) + "'; try 'bramwick --help'\n";
}

TEST(CommandLine, WordsAndDosSwitchesStillRunTheJob) {
    const std::vector<Words> lines = {{},
                                      {"7"},
                                      {"/N", "7"},
                                      {""},
                                      {"callers.log"},
                                      {"--", "--bogus"},
                                      {"--", "-"},
                                      {"--", "--list"},
                                      {"--", "--help"},
                                      {"--", "/?"},
                                      {"7", "--", "-x"}};
    for (const auto& words : lines) {
        SCOPED_TRACE(::testing::PrintToString(words));
        const CommandLine command = read(words);
        EXPECT_EQ(command.action, Action::Run);
        EXPECT_EQ(command.text, "");
    }
}

TEST(CommandLine, ListAsksForTheListingRun) {
    for (const auto& words : std::vector<Words>{{"--list"},
                                                {"7", "--list"},
                                                {"--list", "--list"},
                                                {"--list", "--", "-x"},
                                                {"/N", "--list", "3"}}) {
        SCOPED_TRACE(::testing::PrintToString(words));
        EXPECT_EQ(read(words).action, Action::ListRanking);
    }
}

// Anything that begins with "-" and is not an option is refused wherever it
// stands, beside --help and --list too; the first such argument is named.
TEST(CommandLine, UnknownOptionsAreRefusedBeforeAnythingElse) {
    struct Case {
        Words words;
        std::string_view named;
    };
    const Case cases[] = {
        {{"--dry-run"}, "--dry-run"},
        {{"-V"}, "-V"},
        {{"-"}, "-"},
        {{"--bogus", "--help"}, "--bogus"},
        {{"--help", "--bogus"}, "--bogus"},
        {{"--version", "-x"}, "-x"},
        {{"--list", "-x"}, "-x"},
        {{"7", "--list=1"}, "--list=1"},
        {{"--LIST"}, "--LIST"},
        {{"-hv"}, "-hv"},
        {{"---"}, "---"},
        {{"--first", "--second"}, "--first"},
        {{"-x", "--", "-y"}, "-x"},
        {{"--a\nb\x1b[2J\x7f"}, "--a?b?[2J?"},
        {{"--\xC3\xA9t\xC3\xA9"}, "--\xC3\xA9t\xC3\xA9"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.words));
        const CommandLine command = read(c.words);
        EXPECT_EQ(command.action, Action::Refuse);
        EXPECT_EQ(command.text, refusal(c.named));
    }
}

TEST(CommandLine, TheFirstOfHelpAndVersionAnswersAndWinsOverList) {
    const std::string help = read({"--help"}).text;
    const std::string version = read({"--version"}).text;
    ASSERT_EQ(help.rfind("Usage: bramwick [--list]\n", 0), 0u);
    ASSERT_EQ(version.rfind("bramwick ", 0), 0u);
    struct Case {
        Words words;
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
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.words));
        const CommandLine command = read(c.words);
        EXPECT_EQ(command.action, Action::Reply);
        EXPECT_EQ(command.text, c.text);
    }
}

}  // namespace
}  // namespace bramwick::testing
