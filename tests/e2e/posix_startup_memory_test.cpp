// Runs of the built program on the example board with memory short from the
// process's start: an address-space limit (ulimit -v) from below the least
// that lets the program start to where its run finishes, and the C
// library's allocations failing from each of the first on, the C++
// library's own before main included. Each run ends with status 0 or 7,
// never by a signal (an abort) or a hang. With 7 each bulletin is as it was
// (or complete, if written before the failure), and standard output holds
// the start-up report where the run never began, else the run's report (on
// standard error for --list).

#include <sys/resource.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <filesystem>
#include <ostream>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "e2e/binary_in_tmux.hpp"
#include "e2e/binary_run.hpp"
#include "e2e/instrumented_runs.hpp"
#include "e2e/pane_checks.hpp"
#include "support/temp_folder.hpp"

namespace bramwick::testing {
namespace {

namespace fs = std::filesystem;

constexpr const char* oldBulletin = "an earlier bulletin\r\n";
constexpr std::string_view startUpReport = "\r\nOut of memory\r\n";
constexpr std::string_view startUpLine = "bramwick: starting up: Out of memory\n";
constexpr unsigned long long kibibyte = 1024;

// What a command line asks for, and where the report of its run goes.
struct Command {
    enum class Report { Output, Error, None };
    const char* name;
    std::vector<std::string> arguments;
    Report report;
};

void PrintTo(const Command& command, std::ostream* out) {
    *out << command.name;
}

const Command commands[] = {
    {"run", {}, Command::Report::Output},
    {"list", {"--list"}, Command::Report::Error},
    {"help", {"--help"}, Command::Report::None},
    {"version", {"--version"}, Command::Report::None},
};

// The example board of the repository, with the bulletins of an earlier run.
class ExampleBoard {
  public:
    ExampleBoard() {
        for (const char* name : {"bramwick.cfg", "callers.log"}) {
            fs::copy_file(fs::path(BRAMWICK_SOURCE_DIR) / "examples/board" / name,
                          folder_.path() / name);
        }
        putOldBulletins();
    }

    void putOldBulletins() const {
        folder_.write("TOPTEN.ANS", oldBulletin);
        folder_.write("TOPTEN.TXT", oldBulletin);
    }
    const fs::path& path() const { return folder_.path(); }
    std::set<std::string> names() const { return entryNames(folder_.path()); }
    std::string ansi() const { return folder_.read("TOPTEN.ANS"); }
    std::string plain() const { return folder_.read("TOPTEN.TXT"); }

  private:
    TempFolder folder_;
};

// The program under `wrapper` (a command that starts the program it is
// given), itself under timeout, with no core dump: timeout's 124 tells a run
// that hung, and a core file would stand among the board's files.
ChildResult runWrapped(const ExampleBoard& board, const std::vector<std::string>& wrapper,
                       const Command& command) {
    std::vector<std::string> line{"timeout", "20"};
    line.insert(line.end(), wrapper.begin(), wrapper.end());
    line.push_back(programPath().string());
    line.insert(line.end(), command.arguments.begin(), command.arguments.end());
    board.putOldBulletins();
    return runChild(line, {.folder = board.path(), .limits = {{RLIMIT_CORE, 0}}});
}

enum class Ending { Broken, NotLoaded, StartUpReport, RunReport, Finished };

// For a test's message, in the order of Ending.
constexpr const char* endingNames[] = {"ended by a signal or hung", "not loaded", "start-up report",
                                       "run's report", "finished"};

void PrintTo(Ending ending, std::ostream* out) {
    *out << endingNames[static_cast<int>(ending)];
}

// The dynamic loader's own failures, before any of the program runs.
bool notLoaded(const ChildResult& result) {
    return result.exitStatus == 127 &&
           (result.standardError.find("error while loading shared libraries") !=
                std::string::npos ||
            result.standardError.find("cannot allocate TLS data structures") != std::string::npos);
}

// The run's report of memory run out, each X a capital hexadecimal digit.
constexpr std::string_view runReport =
    "\r\nOut of memory in module BRAMWICK at address XXXX:XXXX\r\n";

bool isRunReport(std::string_view text) {
    return text.size() == runReport.size() &&
           std::equal(text.begin(), text.end(), runReport.begin(), [](char got, char wanted) {
               return wanted == 'X' ? (got >= '0' && got <= '9') || (got >= 'A' && got <= 'F')
                                    : got == wanted;
           });
}

// Nothing, or one line that says what failed, of memory run out.
bool isFailureLineOrNothing(std::string_view text) {
    return text.empty() || (text.starts_with("bramwick: ") && text.ends_with(": Out of memory\n") &&
                            text.find('\n') == text.size() - 1);
}

// The run's report where the run's ending writes it, and at most the line
// that names what failed beside it.
void expectRunReport(const ChildResult& result, Command::Report where) {
    const std::string& output = result.standardOutput;
    const std::string& error = result.standardError;
    switch (where) {
        case Command::Report::Output:
            EXPECT_TRUE(
                output.size() >= runReport.size() &&
                isRunReport(std::string_view(output).substr(output.size() - runReport.size())))
                << output;
            EXPECT_TRUE(isFailureLineOrNothing(error)) << error;
            break;
        case Command::Report::Error:
            EXPECT_TRUE(isRunReport(std::string_view(error).substr(0, runReport.size()))) << error;
            EXPECT_TRUE(isFailureLineOrNothing(
                std::string_view(error).substr(std::min(error.size(), runReport.size()))))
                << error;
            break;
        case Command::Report::None:
            ADD_FAILURE() << "a report of a run that does not run: " << output << error;
            break;
    }
}

// What the command gave with all the memory it wanted.
struct Outcomes {
    std::string output;
    std::set<std::string> names;
    std::string ansi;
    std::string plain;
};

// A failure leaves each bulletin as it was or, if it came after, complete;
// the plain one is written after the ANSI one. Nothing else is left behind.
void expectBulletinsKept(const ExampleBoard& board, const Outcomes& outcomes) {
    EXPECT_EQ(board.names(), outcomes.names);
    const std::string ansi = board.ansi();
    const std::string plain = board.plain();
    EXPECT_TRUE(ansi == oldBulletin || ansi == outcomes.ansi) << ansi;
    EXPECT_TRUE(plain == oldBulletin || (plain == outcomes.plain && ansi == outcomes.ansi))
        << plain;
}

// Checks the ending of a run in every way that its kind allows, and tells
// which kind it was.
Ending checkEnding(const ChildResult& result, const Command& command, const ExampleBoard& board,
                   const Outcomes& outcomes) {
    if (result.signal != 0 || result.exitStatus == 124) {
        ADD_FAILURE() << "ended by signal " << result.signal << " (124: hung, " << result.exitStatus
                      << "): " << result.standardError;
        return Ending::Broken;
    }
    if (notLoaded(result)) {
        return Ending::NotLoaded;
    }
    if (result.exitStatus == 0) {
        EXPECT_EQ(result.standardOutput, outcomes.output);
        EXPECT_EQ(board.names(), outcomes.names);
        EXPECT_EQ(board.ansi(), outcomes.ansi);
        EXPECT_EQ(board.plain(), outcomes.plain);
        return Ending::Finished;
    }
    EXPECT_EQ(result.exitStatus, 7) << result.standardOutput << result.standardError;
    if (result.standardOutput == startUpReport) {
        EXPECT_EQ(result.standardError, startUpLine);
        EXPECT_EQ(board.ansi(), oldBulletin);
        EXPECT_EQ(board.plain(), oldBulletin);
        return Ending::StartUpReport;
    }
    expectBulletinsKept(board, outcomes);
    expectRunReport(result, command.report);
    return Ending::RunReport;
}

Outcomes outcomesOf(const ExampleBoard& board, const Command& command) {
    const ChildResult clean = runWrapped(board, {}, command);
    EXPECT_EQ(clean.exitStatus, 0) << clean.standardError;
    return {clean.standardOutput, board.names(), board.ansi(), board.plain()};
}

// The command on the example board, and what it gives there with all the
// memory it wants.
class StartUpMemory : public ::testing::TestWithParam<Command> {
  protected:
    const Command& command_ = GetParam();
    const ExampleBoard board_;
    const Outcomes outcomes_ = outcomesOf(board_, command_);
};

// From a limit too small for the dynamic loader, a step at a time, to past
// the least that the run finishes under. Between the loader's least and the
// run's lie limits too small for the reserve that the C++ library throws its
// exceptions from, or for the platform: they end with the start-up report.
TEST_P(StartUpMemory, EveryAddressSpaceLimitEndsWithAReportOrFinishes) {
    if (!addressSpaceIsOurs()) {
        GTEST_SKIP() << "valgrind or a sanitizer holds most of the address space";
    }
    const auto runLimited = [&](unsigned long long limit) {
        SCOPED_TRACE("ulimit -v " + std::to_string(limit / kibibyte));
        const ChildResult result =
            runWrapped(board_, {"prlimit", "--as=" + std::to_string(limit)}, command_);
        return checkEnding(result, command_, board_, outcomes_);
    };

    // The loader's least, roughly: the limits below it say nothing more.
    constexpr unsigned long long coarse = 64 * kibibyte;
    constexpr unsigned long long fine = 4 * kibibyte;
    constexpr unsigned long long mostTried = 64 * 1024 * kibibyte;
    unsigned long long limit = 1024 * kibibyte;
    while (limit < mostTried && runLimited(limit) == Ending::NotLoaded) {
        limit += coarse;
    }
    ASSERT_GT(limit, 1024 * kibibyte) << "the loader starts under the least limit tried";
    std::vector<Ending> seen;
    int pastFinishing = 0;
    for (limit -= coarse; limit < mostTried && pastFinishing < 32; limit += fine) {
        seen.push_back(runLimited(limit));
        if (seen.back() == Ending::Finished || pastFinishing > 0) {
            ++pastFinishing;
        }
    }
    ASSERT_GT(pastFinishing, 0) << "no limit was enough";
    EXPECT_NE(std::find(seen.begin(), seen.end(), Ending::StartUpReport), seen.end())
        << "no limit between the loader's and the run's";
}

// Numbered from the process's first allocation: number 0 is the C++
// library's reserve for its exceptions, before main. From each number on to
// past the last one that a clean run asks for, every allocation fails, or
// that one alone: once the run has begun, only its own report ends it.
TEST_P(StartUpMemory, AllocationsFailingFromEachOfTheFirstEndWithAReportOrFinish) {
    if (!preloadIsOurs()) {
        GTEST_SKIP() << "valgrind or a sanitizer loads its own library first";
    }
    const TempFolder counted;
    const std::string preload = std::string("LD_PRELOAD=") + BRAMWICK_FAILING_MALLOCS;
    const ChildResult clean = runWrapped(
        board_, {"env", preload, "FAILING_MALLOCS_COUNT=" + (counted.path() / "count").string()},
        command_);
    ASSERT_EQ(clean.exitStatus, 0) << clean.standardError;
    const int asked = std::stoi(counted.read("count"));
    ASSERT_GT(asked, 2);

    for (const std::string variable : {"FAILING_MALLOCS_FROM", "FAILING_MALLOCS_ONLY"}) {
        Ending last = Ending::StartUpReport;
        for (int first = 0; first <= asked; ++first) {
            const std::string setting = variable + "=" + std::to_string(first);
            SCOPED_TRACE(setting);
            const Ending ending =
                checkEnding(runWrapped(board_, {"env", preload, setting}, command_), command_,
                            board_, outcomes_);
            EXPECT_NE(ending, Ending::NotLoaded);
            if (first == 0 && variable.ends_with("FROM")) {
                EXPECT_EQ(ending, Ending::StartUpReport);
            }
            if (ending == Ending::StartUpReport) {
                EXPECT_EQ(last, Ending::StartUpReport) << "after a run that began";
            }
            if (ending == Ending::RunReport) {
                last = ending;
            }
        }
    }
}

// On the terminal: the report's line and the line of standard error below
// it, no screen drawn, no key prompt, the terminal as it was.
TEST(StartUpReport, OnATerminalStandsAloneWithoutPrompt) {
    if (!preloadIsOurs()) {
        GTEST_SKIP() << "valgrind or a sanitizer loads its own library first";
    }
    const ExampleBoard board;
    BinaryInTmux run(board.path(), "", {}, "",
                     {"env", std::string("LD_PRELOAD=") + BRAMWICK_FAILING_MALLOCS,
                      "FAILING_MALLOCS_FROM=0", programPath().string()});
    EXPECT_EQ(run.waitForExit(), 7);
    expectTerminalAsFound(run);
    const std::vector<std::string> screen = run.pane().screen();
    const auto report = std::find(screen.begin(), screen.end(), "Out of memory");
    ASSERT_NE(report, screen.end()) << ::testing::PrintToString(screen);
    ASSERT_NE(report + 1, screen.end());
    EXPECT_EQ(report[1], startUpLine.substr(0, startUpLine.size() - 1));
    for (const std::string& line : screen) {
        EXPECT_EQ(line.find(promptText), std::string::npos) << line;
    }
    EXPECT_EQ(board.ansi(), oldBulletin);
}

INSTANTIATE_TEST_SUITE_P(Commands, StartUpMemory, ::testing::ValuesIn(commands),
                         [](const ::testing::TestParamInfo<Command>& info) {
                             return std::string(info.param.name);
                         });

}  // namespace
}  // namespace bramwick::testing
