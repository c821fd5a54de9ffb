#include "run/run.hpp"

#include <cstddef>
#include <limits>
#include <new>
#include <optional>
#include <string>
#include <vector>

#include "analysis/ranking_order.hpp"
#include "analysis/scan_caller_log.hpp"
#include "bulletins/ansi_bulletin.hpp"
#include "bulletins/plain_bulletin.hpp"
#include "bulletins/title_pad.hpp"
#include "bulletins/top_ten.hpp"
#include "run/console.hpp"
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
Settings loadSettingsStep(FilesInHand& files, RunStep& step) {
    step = RunStep::LoadSettings;
    Settings settings = loadSettings(files);
    files.nameFolders(settings.logDirectory, settings.bulletinDirectory);
    return settings;
}

DownloadTally scanStep(FilesInHand& files, const Settings& settings, RunStep& step,
                       ScanProgress& progress) {
    step = RunStep::ScanCallerLog;
    DownloadTally tally;
    // Read as DOS text, lines that end in LF alone are a few long fields,
    // whose "names" would put callers' names and times on the bulletins.
    if (scanCallerLog(files, settings.logDirectory, tally, progress).lineFeedsOnly) {
        throw RunError(ErrorNumber::InputPastEndOfFile, Operation::ReadField,
                       FailureCause::LineFeedsOnly);
    }
    return tally;
}

std::vector<std::size_t> rankStep(const DownloadTally& tally, RunStep& step,
                                  std::size_t places = std::numeric_limits<std::size_t>::max()) {
    step = RunStep::RankByCount;
    return rankByCount(tally, places);
}

// The steps after the break key is off, in their order. `step` always names
// the step under way, for the failure report. The run's values live here, so
// that a failure has given their memory back before it is reported.
void runSteps(Console& console, const Platform& platform, FilesInHand& files, RunStep& step) {
    step = RunStep::ClearScreen;
    console.clearScreen();

    const Settings settings = loadSettingsStep(files, step);

    step = RunStep::BuildTitlePad;
    const std::string titlePad = buildTitlePad(settings.titleLine);

    step = RunStep::ShowProgress;
    console.placeCursor(1, 1);
    console.setForeground(progressColour);
    console.writeConsole(progressText, true);

    ConsoleDots dots(console);
    const DownloadTally tally = scanStep(files, settings, step, dots);
    console.present();

    const TopTen topTen(tally, rankStep(tally, step, TopTen::rowCount));

    step = RunStep::WriteAnsiBulletin;
    writeAnsiBulletin(settings.bulletinDirectory, settings.ansiBulletinFile, settings.titleLine,
                      titlePad, topTen, platform.files, platform.clock);

    step = RunStep::ClearScreenAgain;
    console.clearScreen();

    step = RunStep::WritePlainBulletin;
    writePlainBulletin(settings.bulletinDirectory, settings.plainBulletinFile, settings.titleLine,
                       titlePad, topTen, platform.files, platform.clock);

    step = RunStep::End;
}

// A listing run's steps: a run's own reading and ranking, with no screen and
// no marks, and the ranking printed where a run writes its bulletins.
void listSteps(const Platform& platform, FilesInHand& files, RunStep& step) {
    const Settings settings = loadSettingsStep(files, step);
    NoMarks noMarks;
    const DownloadTally tally = scanStep(files, settings, step, noMarks);
    const std::vector<std::size_t> ranking = rankStep(tally, step);
    step = RunStep::ListRanking;
    writeRankingList(tally, ranking, platform.terminal);
    step = RunStep::End;
}

// The line on standard error that names the file and the reason, where it
// does not land in the screen. It needs memory, which the report does not:
// without any, the report alone is what a failure says.
void writeFailureLine(const RunError& error, RunStep step, const FilesInHand& files,
                      Terminal& terminal) {
    if (terminal.standardErrorIsTheScreen()) {
        return;
    }
    try {
        terminal.writeError(failureLine(error, step, files));
    } catch (const std::bad_alloc&) {
    }
}

// The ending of a failed run. The report allocates nothing on the way, so
// that it also reports memory that ran out. Without a console (its screen
// model could not be made, or a listing run, which has none) the report goes
// out as it is, with no key prompt.
int endWithReport(const RunError& error, RunStep step, Console* console, Terminal& terminal,
                  const FilesInHand& files) {
    const RunReport report(error, step);
    if (console == nullptr) {
        terminal.writeOutput(report.bytes());
        writeFailureLine(error, step, files, terminal);
        return exitStatus(error);
    }
    console->writeStandardOutput(report.bytes());
    writeFailureLine(error, step, files, terminal);
    keyPrompt(*console, terminal);
    console->restoreTerminal();
    return exitStatus(error);
}

// Does `steps`; 0 when they got to the end, else what the run's ending
// returns.
template <typename Steps>
int toTheEnd(Steps steps, const RunStep& step, std::optional<Console>& console, Terminal& terminal,
             const FilesInHand& files) {
    int status = 0;
    try {
        steps();
    } catch (const RunError& error) {
        status = endWithReport(error, step, console ? &*console : nullptr, terminal, files);
    } catch (const std::bad_alloc&) {
        // Raised by whatever asked for the memory; reported as that step's failure.
        status = endWithReport(RunError(ErrorNumber::OutOfMemory, Operation::AllocateMemory), step,
                               console ? &*console : nullptr, terminal, files);
    }
    if (status == 0 && console) {
        console->restoreTerminal();
    }
    return status;
}

}  // namespace

int run(const Platform& platform) {
    BreakKeyOff breakKeyOff(platform.breakKey);
    TerminalRunMode runMode(platform.terminal);
    std::optional<Console> console;
    RunStep step = RunStep::ClearScreen;
    FilesInHand files(platform.files, step);
    const Platform inHand{files, platform.terminal, platform.breakKey, platform.clock};
    return toTheEnd(
        [&] {
            console.emplace(platform.terminal);
            runSteps(*console, inHand, files, step);
        },
        step, console, platform.terminal, files);
}

// Started from a shell as often as not, and with no screen and no file of its
// own: the break key and the terminal's modes are left as they are.
int listRanking(const Platform& platform) {
    std::optional<Console> noConsole;
    RunStep step = RunStep::LoadSettings;
    FilesInHand files(platform.files, step);
    const Platform inHand{files, platform.terminal, platform.breakKey, platform.clock};
    return toTheEnd([&] { listSteps(inHand, files, step); }, step, noConsole, platform.terminal,
                    files);
}

}  // namespace bramwick
