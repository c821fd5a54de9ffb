#include "run/run.hpp"

#include <cstddef>
#include <cstdint>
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
#include "run/console.hpp"
#include "run/ranking_list.hpp"
#include "run/run_ending.hpp"
#include "run/run_position.hpp"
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

// The terminal's run mode, `tick` marked meanwhile; left on every way out.
class TerminalRunMode {
  public:
    TerminalRunMode(RunMode& runMode, RefreshTick& tick) : runMode_(runMode) {
        runMode_.enter(tick);
    }
    ~TerminalRunMode() { runMode_.leave(); }
    TerminalRunMode(const TerminalRunMode&) = delete;
    TerminalRunMode& operator=(const TerminalRunMode&) = delete;

  private:
    RunMode& runMode_;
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
    ScanOptions shape = defaultScanOptions();
    shape.rankedPlaces = places;
    const ScanResult scanned = scanCallerLog(files, settings.logDirectory, tally, progress, shape);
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

// `platform` with `files` in place of its file system.
Platform withFiles(const Platform& platform, FileSystem& files) {
    return Platform{files, platform.terminal, platform.breakKey, platform.clock};
}

}  // namespace

int run(const Platform& platform, const RunOptions& options) {
    const BreakKeyOff breakKeyOff(platform.breakKey);
    RunPosition position(RunStep::ClearScreen);
    RunResults results;
    PathRecordingFileSystem files(platform.files, position);
    RunEnding ending(platform.terminal, platform.files, position, results);
    {
        RefreshTick refreshTick;
        const TerminalRunMode runMode(platform.terminal.runMode, refreshTick);
        std::optional<Console> console;
        ending.attempt([&] {
            console.emplace(platform.terminal, refreshTick);
            runSteps(withFiles(platform, files), *console, position, results);
        });
        ending.reportOnTheScreen(console ? &*console : nullptr);
        if (console) {
            console->restoreTerminal();
        }
    }
    // The terminal given back (its modes, the cursor shown) and the screen's
    // memory too: the lines land below the prompt, or below the cleared
    // screen, where the shell goes on.
    return ending.finish(options.verbose);
}

// Started from a shell as often as not, and with no screen and no file of its
// own: the break key and the terminal's modes are left as they are. Standard
// output is the ranking's alone: a failure's report goes to standard error,
// before its line, and no key prompt waits.
int listRanking(const Platform& platform, const RunOptions& options) {
    RunPosition position(RunStep::LoadSettings);
    RunResults results;
    PathRecordingFileSystem files(platform.files, position);
    RunEnding ending(platform.terminal, platform.files, position, results);
    ending.attempt([&] { listSteps(withFiles(platform, files), position, results); });
    ending.reportOnStandardError();
    return ending.finish(options.verbose);
}

// A failure gives its line alone: no report, and with nothing read or
// written, no lines after it.
int printReply(const Platform& platform, std::string_view text) {
    const RunPosition position(RunStep::PrintReply);
    const RunResults nothing;
    RunEnding ending(platform.terminal, platform.files, position, nothing);
    ending.attempt([&] { platform.terminal.streams.writeListing(text); });
    return ending.finish(false);
}

}  // namespace bramwick
