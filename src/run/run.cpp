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
#include "run/run_position.hpp"
#include "run/run_report.hpp"
#include "run/run_results.hpp"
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

// The steps that a listing run shares with a run.
Settings loadSettingsStep(FileSystem& files, RunResults& results) {
    Settings settings = loadSettings(files);
    results.logFolder = settings.logDirectory;
    results.bulletinFolder = settings.bulletinDirectory;
    return settings;
}

// The tally, ready to be ranked for `places` (0: every name).
DownloadTally scanStep(FileSystem& files, const Settings& settings, ScanProgress& progress,
                       std::size_t places, RunResults& results) {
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

// A listing ranks every name: the entries are put in order first.
std::vector<std::size_t> rankAllStep(DownloadTally& tally) {
    tally.settleOrder();
    return rankByCount(tally);
}

// The steps after the break key is off, in their order, each entered in
// `position` before it begins, for the failure report. The run's values live
// here, so that a failure has given their memory back before it is reported.
void runSteps(const Platform& platform, Console& console, RunPosition& position,
              RunResults& results) {
    position.enter(RunStep::ClearScreen);
    console.clearScreen();

    position.enter(RunStep::LoadSettings);
    const Settings settings = loadSettingsStep(platform.files, results);

    position.enter(RunStep::BuildTitlePad);
    const std::string titlePad = buildTitlePad(settings.titleLine);

    position.enter(RunStep::ShowProgress);
    console.placeCursor(1, 1);
    console.setForeground(progressColour);
    console.writeConsole(progressText, true);

    position.enter(RunStep::ScanCallerLog);
    ConsoleDots dots(console);
    const DownloadTally tally = scanStep(platform.files, settings, dots, TopTen::rowCount, results);
    console.present();

    position.enter(RunStep::RankByCount);
    const TopTen topTen(rankTop(tally, TopTen::rowCount));

    position.enter(RunStep::WriteAnsiBulletin);
    writeAnsiBulletin(settings.bulletinDirectory, settings.ansiBulletinFile, settings.titleLine,
                      titlePad, topTen, platform.files, platform.clock);
    ++results.bulletinsWritten;

    position.enter(RunStep::ClearScreenAgain);
    console.clearScreen();

    position.enter(RunStep::WritePlainBulletin);
    writePlainBulletin(settings.bulletinDirectory, settings.plainBulletinFile, settings.titleLine,
                       titlePad, topTen, platform.files, platform.clock);
    ++results.bulletinsWritten;

    position.enter(RunStep::End);
}

// A listing run's steps: a run's own reading and ranking, with no screen and
// no marks, and the ranking printed where a run writes its bulletins.
void listSteps(const Platform& platform, RunPosition& position, RunResults& results) {
    position.enter(RunStep::LoadSettings);
    const Settings settings = loadSettingsStep(platform.files, results);

    position.enter(RunStep::ScanCallerLog);
    NoMarks noMarks;
    DownloadTally tally = scanStep(platform.files, settings, noMarks, 0, results);

    position.enter(RunStep::RankByCount);
    const std::vector<std::size_t> ranking = rankAllStep(tally);

    position.enter(RunStep::ListRanking);
    writeRankingList(tally, ranking, platform.terminal);
    results.rowsListed = ranking.size();

    position.enter(RunStep::End);
}

// A failure that ended the steps, kept for the ending: the error (a few
// numbers, no memory of its own); the step it came in is where the position
// stands.
struct Failure {
    RunError error;
};

// Does `steps`; nothing when they got to the end, else what failed. The
// steps' values are gone by then, their memory given back for the ending.
template <typename Steps>
std::optional<Failure> failureOf(Steps steps) {
    try {
        steps();
    } catch (const RunError& error) {
        return Failure{error};
    } catch (const std::bad_alloc&) {
        // Raised by whatever asked for the memory; reported as that step's failure.
        return Failure{RunError(ErrorNumber::OutOfMemory, Operation::AllocateMemory)};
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
void writeFailureLine(const Failure& failure, const RunPosition& position, const FileSystem& files,
                      const RunResults& results, Terminal& terminal) {
    try {
        terminal.writeError(failureLine(failure.error, position, files, results,
                                        errorDestination(terminal), terminal.textLineEnd()));
    } catch (const std::bad_alloc&) {
    }
}

// The lines after the run (closing_lines.hpp), after its failure line. They
// need memory too, and are left out without it.
void writeClosingLines(const std::optional<Failure>& failure, const RunPosition& position,
                       const FileSystem& files, const RunResults& results,
                       const RunOptions& options, Terminal& terminal) {
    try {
        const Destination destination = errorDestination(terminal);
        const int told = failure ? folderLineTold(failure->error, position, results) : 0;
        std::string lines =
            folderSlipLines(results, position, files, told, destination, terminal.textLineEnd());
        if (options.verbose && !failure) {
            lines += summaryLine(results, position, files, destination, terminal.textLineEnd());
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
                       const RunPosition& position, const FileSystem& files,
                       const RunResults& results, bool lineHeld) {
    const RunReport report(failure.error, position.step());
    if (console == nullptr) {
        terminal.writeOutput(report.bytes());
    } else {
        console->writeStandardOutput(report.bytes());
    }
    if (!lineHeld) {
        writeFailureLine(failure, position, files, results, terminal);
    }
    if (console != nullptr) {
        keyPrompt(*console, terminal);
    }
}

// `platform` with `files` in place of its file system.
Platform withFiles(const Platform& platform, FileSystem& files) {
    return Platform{files, platform.terminal, platform.breakKey, platform.clock};
}

}  // namespace

int run(const Platform& platform, const RunOptions& options) {
    BreakKeyOff breakKeyOff(platform.breakKey);
    RunPosition position(RunStep::ClearScreen);
    RunResults results;
    PathRecordingFileSystem files(platform.files, position);
    std::optional<Failure> failure;
    bool lineHeld = false;
    {
        TerminalRunMode runMode(platform.terminal);
        std::optional<Console> console;
        failure = failureOf([&] {
            console.emplace(platform.terminal);
            runSteps(withFiles(platform, files), *console, position, results);
        });
        if (failure) {
            lineHeld = platform.terminal.standardErrorIsTheScreen();
            reportOnTheScreen(*failure, console ? &*console : nullptr, platform.terminal, position,
                              platform.files, results, lineHeld);
        }
        if (console) {
            console->restoreTerminal();
        }
    }
    // The terminal given back (its modes, the cursor shown) and the screen's
    // memory too: the lines land below the prompt, or below the cleared
    // screen, where the shell goes on.
    if (failure && lineHeld) {
        writeFailureLine(*failure, position, platform.files, results, platform.terminal);
    }
    writeClosingLines(failure, position, platform.files, results, options, platform.terminal);
    return failure ? exitStatus(failure->error) : 0;
}

// Started from a shell as often as not, and with no screen and no file of its
// own: the break key and the terminal's modes are left as they are. Standard
// output is the ranking's alone: a failure's report goes to standard error,
// before its line, and no key prompt waits.
int listRanking(const Platform& platform, const RunOptions& options) {
    RunPosition position(RunStep::LoadSettings);
    RunResults results;
    PathRecordingFileSystem files(platform.files, position);
    const std::optional<Failure> failure =
        failureOf([&] { listSteps(withFiles(platform, files), position, results); });
    if (failure) {
        platform.terminal.writeError(RunReport(failure->error, position.step()).bytes());
        writeFailureLine(*failure, position, platform.files, results, platform.terminal);
    }
    writeClosingLines(failure, position, platform.files, results, options, platform.terminal);
    return failure ? exitStatus(failure->error) : 0;
}

int printReply(const Platform& platform, std::string_view text) {
    const RunPosition position(RunStep::PrintReply);
    const std::optional<Failure> failure = failureOf([&] { platform.terminal.writeListing(text); });
    if (!failure) {
        return 0;
    }
    writeFailureLine(*failure, position, platform.files, RunResults{}, platform.terminal);
    return exitStatus(failure->error);
}

}  // namespace bramwick
