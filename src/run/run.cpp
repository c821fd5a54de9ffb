#include "run/run.hpp"

#include <cstddef>
#include <new>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "analysis/ranking_order.hpp"
#include "analysis/scan_caller_log.hpp"
#include "bulletins/ansi_bulletin.hpp"
#include "bulletins/plain_bulletin.hpp"
#include "bulletins/title_pad.hpp"
#include "bulletins/top_ten.hpp"
#include "run/closing_lines.hpp"
#include "run/console.hpp"
#include "run/escaped_bytes.hpp"
#include "run/failure_line.hpp"
#include "run/ranking_list.hpp"
#include "run/run_report.hpp"
#include "run/run_step.hpp"
#include "run/settings.hpp"

namespace bramwick {

namespace {

constexpr const char* progressText = "Processing Callers.log";

// Off for the whole run, the key prompt included; back on every way out.
class BreakKeyOff {
  public:
    explicit BreakKeyOff(BreakKey& breakKey) : breakKey_(breakKey) { breakKey_.switchOff(); }
    ~BreakKeyOff() { breakKey_.restore(); }
    BreakKeyOff(const BreakKeyOff&) = delete;
    BreakKeyOff& operator=(const BreakKeyOff&) = delete;

  private:
    BreakKey& breakKey_;
};

class TerminalRunMode {
  public:
    explicit TerminalRunMode(Terminal& terminal) : terminal_(terminal) { terminal_.enterRunMode(); }
    ~TerminalRunMode() { terminal_.leaveRunMode(); }
    TerminalRunMode(const TerminalRunMode&) = delete;
    TerminalRunMode& operator=(const TerminalRunMode&) = delete;

  private:
    Terminal& terminal_;
};

// A dot on the console for every download field; on the terminal before the
// scan waits for the log.
class ConsoleDots final : public ScanProgress {
  public:
    explicit ConsoleDots(Console& console) : console_(console) {}
    void mark(std::uint64_t count) override { console_.writeDots(count); }
    void showMarks() override { console_.present(); }

  private:
    Console& console_;
};

class NoMarks final : public ScanProgress {
  public:
    void mark(std::uint64_t /*count*/) override {}
    void showMarks() override {}
};

// The steps that a listing run shares with a run, each naming itself in
// `step` for the failure report.
Settings loadSettingsStep(FilesInHand& files, RunStep& step, RunResults& results) {
    step = RunStep::LoadSettings;
    Settings settings = loadSettings(files);
    results.logFolder = settings.logDirectory;
    results.bulletinFolder = settings.bulletinDirectory;
    return settings;
}

// The tally, ready to be ranked for `places` (0: every name).
DownloadTally scanStep(FilesInHand& files, const Settings& settings, RunStep& step,
                       ScanProgress& progress, std::size_t places, RunResults& results) {
    step = RunStep::ScanCallerLog;
    DownloadTally tally;
    ScanShape shape = defaultScanShape();
    shape.rankedPlaces = places;
    const ScanNotes scanned = scanCallerLog(files, settings.logDirectory, tally, progress, shape);
    // Read as DOS text, lines that end in LF alone are a few long fields,
    // whose "names" would put callers' names and times on the bulletins.
    if (scanned.lineFeedsOnly) {
        throw RunError(ErrorNumber::InputPastEndOfFile, Operation::ReadField,
                       FailureCause::LineFeedsOnly);
    }
    results.logRead = true;
    results.entries = scanned.entries;
    results.names = tally.entryCount();
    return tally;
}

std::vector<TallyEntry> rankStep(const DownloadTally& tally, RunStep& step) {
    step = RunStep::RankByCount;
    return rankTop(tally, TopTen::rowCount);
}

// A listing ranks every name: the entries are put in order first.
std::vector<std::size_t> rankAllStep(DownloadTally& tally, RunStep& step) {
    step = RunStep::RankByCount;
    tally.settleOrder();
    return rankByCount(tally);
}

// The steps after the break key is off, in their order. `step` always names
// the step under way, for the failure report. The run's values live here, so
// that a failure has given their memory back before it is reported.
void runSteps(Console& console, const Platform& platform, FilesInHand& files, RunStep& step,
              RunResults& results) {
    step = RunStep::ClearScreen;
    console.clearScreen();

    const Settings settings = loadSettingsStep(files, step, results);

    step = RunStep::BuildTitlePad;
    const std::string titlePad = buildTitlePad(settings.titleLine);

    step = RunStep::ShowProgress;
    console.placeCursor(1, 1);
    console.setForeground(progressColour);
    console.writeConsole(progressText, true);

    ConsoleDots dots(console);
    const DownloadTally tally = scanStep(files, settings, step, dots, TopTen::rowCount, results);
    console.present();

    const TopTen topTen(rankStep(tally, step));

    step = RunStep::WriteAnsiBulletin;
    writeAnsiBulletin(settings.bulletinDirectory, settings.ansiBulletinFile, settings.titleLine,
                      titlePad, topTen, platform.files, platform.clock);
    ++results.bulletinsWritten;

    step = RunStep::ClearScreenAgain;
    console.clearScreen();

    step = RunStep::WritePlainBulletin;
    writePlainBulletin(settings.bulletinDirectory, settings.plainBulletinFile, settings.titleLine,
                       titlePad, topTen, platform.files, platform.clock);
    ++results.bulletinsWritten;

    step = RunStep::End;
}

// A listing run's steps: a run's own reading and ranking, with no screen and
// no marks, and the ranking printed where a run writes its bulletins.
void listSteps(const Platform& platform, FilesInHand& files, RunStep& step, RunResults& results) {
    const Settings settings = loadSettingsStep(files, step, results);
    NoMarks noMarks;
    DownloadTally tally = scanStep(files, settings, step, noMarks, 0, results);
    const std::vector<std::size_t> ranking = rankAllStep(tally, step);
    step = RunStep::ListRanking;
    writeRankingList(tally, ranking, platform.terminal);
    results.rowsListed = ranking.size();
    step = RunStep::End;
}

// A failure that ended the steps, kept for the ending: the error (a few
// numbers, no memory of its own) and the step it came in.
struct Failure {
    RunError error;
    RunStep step;
};

// Does `steps`; nothing when they got to the end, else what failed. The
// steps' values are gone by then, their memory given back for the ending.
template <typename Steps>
std::optional<Failure> failureOf(Steps steps, const RunStep& step) {
    try {
        steps();
    } catch (const RunError& error) {
        return Failure{error, step};
    } catch (const std::bad_alloc&) {
        // Raised by whatever asked for the memory; reported as that step's failure.
        return Failure{RunError(ErrorNumber::OutOfMemory, Operation::AllocateMemory), step};
    }
    return std::nullopt;
}

Destination errorDestination(const Terminal& terminal) {
    return terminal.standardErrorReachesTerminal() ? Destination::Terminal
                                                   : Destination::FileOrPipe;
}

// The line on standard error that names the file and the reason. It needs
// memory, which the report does not: without any, the report alone is what
// a failure says.
void writeFailureLine(const Failure& failure, const FilesInHand& files, const RunResults& results,
                      Terminal& terminal) {
    try {
        terminal.writeError(failureLine(failure.error, failure.step, files, results,
                                        errorDestination(terminal), terminal.textLineEnd()));
    } catch (const std::bad_alloc&) {
    }
}

// The lines after the run (closing_lines.hpp), after its failure line. They
// need memory too, and are left out without it.
void writeClosingLines(const std::optional<Failure>& failure, const FilesInHand& files,
                       const RunResults& results, const RunOptions& options, Terminal& terminal) {
    try {
        const Destination destination = errorDestination(terminal);
        const int told =
            failure ? folderLineTold(failure->error, failure->step, files, results) : 0;
        std::string lines =
            folderSlipLines(results, files, told, destination, terminal.textLineEnd());
        if (options.verbose && !failure) {
            lines += summaryLine(results, files, destination, terminal.textLineEnd());
        }
        if (!lines.empty()) {
            terminal.writeError(lines);
        }
    } catch (const std::bad_alloc&) {
    }
}

// The report of a failed run below what the screen shows, then the key
// prompt. The report allocates nothing on the way, so that it also reports
// memory that ran out. Without a console (its screen model could not be
// made) the report goes out as it is, with no key prompt. The line on
// standard error follows the report at once unless it is held: on the
// terminal that shows the screen it would land in the display.
void reportOnTheScreen(const Failure& failure, Console* console, Terminal& terminal,
                       const FilesInHand& files, const RunResults& results, bool lineHeld) {
    const RunReport report(failure.error, failure.step);
    if (console == nullptr) {
        terminal.writeOutput(report.bytes());
    } else {
        console->writeStandardOutput(report.bytes());
    }
    if (!lineHeld) {
        writeFailureLine(failure, files, results, terminal);
    }
    if (console != nullptr) {
        keyPrompt(*console, terminal);
    }
}

}  // namespace

int run(const Platform& platform, const RunOptions& options) {
    BreakKeyOff breakKeyOff(platform.breakKey);
    RunStep step = RunStep::ClearScreen;
    FilesInHand files(platform.files, step);
    RunResults results;
    std::optional<Failure> failure;
    bool lineHeld = false;
    {
        TerminalRunMode runMode(platform.terminal);
        std::optional<Console> console;
        const Platform inHand{files, platform.terminal, platform.breakKey, platform.clock};
        failure = failureOf(
            [&] {
                console.emplace(platform.terminal);
                runSteps(*console, inHand, files, step, results);
            },
            step);
        if (failure) {
            lineHeld = platform.terminal.standardErrorIsTheScreen();
            reportOnTheScreen(*failure, console ? &*console : nullptr, platform.terminal, files,
                              results, lineHeld);
        }
        if (console) {
            console->restoreTerminal();
        }
    }
    // The terminal given back (its modes, the cursor shown) and the screen's
    // memory too: the lines land below the prompt, or below the cleared
    // screen, where the shell goes on.
    if (failure && lineHeld) {
        writeFailureLine(*failure, files, results, platform.terminal);
    }
    writeClosingLines(failure, files, results, options, platform.terminal);
    return failure ? exitStatus(failure->error) : 0;
}

// Started from a shell as often as not, and with no screen and no file of its
// own: the break key and the terminal's modes are left as they are. Standard
// output is the ranking's alone: a failure's report goes to standard error,
// before its line, and no key prompt waits.
int listRanking(const Platform& platform, const RunOptions& options) {
    RunStep step = RunStep::LoadSettings;
    FilesInHand files(platform.files, step);
    RunResults results;
    const Platform inHand{files, platform.terminal, platform.breakKey, platform.clock};
    const std::optional<Failure> failure =
        failureOf([&] { listSteps(inHand, files, step, results); }, step);
    if (failure) {
        platform.terminal.writeError(RunReport(failure->error, failure->step).bytes());
        writeFailureLine(*failure, files, results, platform.terminal);
    }
    writeClosingLines(failure, files, results, options, platform.terminal);
    return failure ? exitStatus(failure->error) : 0;
}

int printReply(const Platform& platform, std::string_view text) {
    const RunStep step = RunStep::PrintReply;
    const FilesInHand files(platform.files, step);
    const std::optional<Failure> failure =
        failureOf([&] { platform.terminal.writeListing(text); }, step);
    if (!failure) {
        return 0;
    }
    writeFailureLine(*failure, files, RunResults{}, platform.terminal);
    return exitStatus(failure->error);
}

}  // namespace bramwick
