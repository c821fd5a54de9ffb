// Whole runs over the in-memory platform with an arbitrary bramwick.cfg and
// callers.log, and perhaps one failing file call. A run either writes both
// bulletins, of 22 and 23 lines, or ends with one report of an error of the
// table; either way no file is left open and a bulletin is whole or as it was.
//
// Input: a flags byte (bit 0: an interactive terminal; bits 1-3: the fault,
// 0 for none), the number of the file call that fails, the length of
// bramwick.cfg in two bytes (low first), bramwick.cfg, then callers.log.

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz_check.hpp"
#include "literal_field_reader.hpp"
#include "run/run.hpp"
#include "run/settings.hpp"
#include "support/fake_terminal.hpp"
#include "support/memory_file_system.hpp"
#include "support/scripted_clock.hpp"

namespace bramwick::fuzz {
namespace {

using testing::PlatformFault;

// The run has to be given a break key, but no check here looks at what becomes of it, so both
// calls do nothing.
class IgnoredBreakKey final : public BreakKey {
  public:
    void switchOff() override {}
    void restore() override {}
};

// Indexed by the three fault bits less one, so there must be seven: with fewer, a flags byte could
// index past the end. Reordering them changes what saved inputs mean.
constexpr std::array faults{
    PlatformFault::Missing,          PlatformFault::AccessRefused, PlatformFault::LockConflict,
    PlatformFault::NoSpace,          PlatformFault::IoFault,       PlatformFault::NotReady,
    PlatformFault::TooManyOpenFiles,
};
// The statuses a failed run may end with; 0, for success, is tested apart.
constexpr std::array tableNumbers{5, 7, 14, 25, 52, 53, 57, 61, 62, 64, 67, 68, 70, 71, 72, 75, 76};
constexpr std::string_view progress = "Processing Callers.log\r\n";
constexpr std::string_view reportMiddle = " in module BRAMWICK at address ";
// Each old text has a single line end, so it can't pass for a new bulletin, which has at least 22.
constexpr const char* oldAnsi = "the ANSI bulletin of an earlier run\r\n";
constexpr const char* oldPlain = "the plain bulletin of an earlier run\r\n";

struct Input {
    bool interactive = false;
    std::optional<PlatformFault> fault;
    int failingCall = 0;
    std::string settings;
    std::string log;
};

Input inputOf(const std::uint8_t* data, std::size_t size) {
    Input input;
    // Too short for the four header bytes: the defaults stand, a redirected run with both files
    // empty and no fault.
    if (size < 4) {
        return input;
    }
    input.interactive = (data[0] & 1) != 0;
    // A flags byte of 0x07 gives an interactive run and fault 3, which is faults[2], LockConflict.
    // Bits 4 to 7 are ignored.
    const unsigned fault = (data[0] >> 1) & 7;
    if (fault != 0) {
        input.fault = faults[fault - 1];
    }
    input.failingCall = data[1];
    const std::size_t rest = size - 4;
    // Length bytes 0x02, 0x01 ask for 258 bytes. If only 100 follow the header, all 100 become the
    // settings and the log is empty, so no length reads past the input.
    const std::size_t settingsLength = std::min<std::size_t>(data[2] | (data[3] << 8), rest);
    input.settings.assign(reinterpret_cast<const char*>(data + 4), settingsLength);
    input.log.assign(reinterpret_cast<const char*>(data + 4 + settingsLength),
                     rest - settingsLength);
    return input;
}

// Counts matches that don't overlap. `part` must not be empty, or the search would find the same
// place for ever.
std::size_t occurrences(std::string_view text, std::string_view part) {
    std::size_t count = 0;
    for (std::size_t at = text.find(part); at != std::string_view::npos;
         at = text.find(part, at + part.size())) {
        ++count;
    }
    return count;
}

bool isHexWord(std::string_view text) {
    return text.size() == 4 && text.find_first_not_of("0123456789ABCDEF") == std::string_view::npos;
}

// The download fields of the log, by the literal reader.
std::size_t downloadFields(std::string_view log) {
    LiteralFieldReader reader(log);
    std::size_t count = 0;
    while (!reader.atEndOfFile()) {
        const std::optional<LiteralField> field = reader.readField();
        // A field counts once however often the word occurs in it; one that is too long counts not
        // at all.
        if (field && !field->tooLong && field->value.find("Downloaded") != std::string::npos) {
            ++count;
        }
    }
    return count;
}

// The step of a redirected run's report, after checking its form.
unsigned reportedStep(std::string_view out, int status) {
    std::string_view message = errorMessage(static_cast<ErrorNumber>(status));
    const std::size_t middle = out.find(reportMiddle);
    FUZZ_CHECK(middle != std::string_view::npos);
    // Keeps the subtraction below from wrapping round when the output is too short to hold a line
    // end and the message.
    FUZZ_CHECK(middle >= message.size() + 2);
    FUZZ_CHECK(out.substr(middle - message.size() - 2, message.size() + 2) ==
               "\r\n" + std::string(message));
    const std::string_view address = out.substr(middle + reportMiddle.size());
    // Four digits, a colon, four digits and a line end, as in "0003:01A2\r\n", make 11 characters,
    // so nothing may follow the report. The size is tested first because the indexing relies on
    // it.
    FUZZ_CHECK(address.size() == 11 && address.substr(9) == "\r\n" && address[4] == ':');
    FUZZ_CHECK(isHexWord(address.substr(0, 4)) && isHexWord(address.substr(5, 4)));
    return static_cast<unsigned>(std::stoul(std::string(address.substr(0, 4)), nullptr, 16));
}

void requireRun(const Input& input) {
    // Where the run will look for its files, as far as the settings name them.
    std::optional<Settings> settings;
    std::optional<ErrorNumber> settingsFailure;
    {
        // A file system of its own, without the fault, shows what the settings alone lead to and
        // leaves the real run's file calls uncounted.
        testing::MemoryFileSystem scratch;
        scratch.addFile(settingsFileName, input.settings);
        settingsFailure = failureOf([&] { settings = loadSettings(scratch); });
    }
    const std::string logPath = (settings ? settings->logDirectory : "") + "callers.log";
    const std::string ansiPath =
        settings ? settings->bulletinDirectory + settings->ansiBulletinFile : "";
    const std::string plainPath =
        settings ? settings->bulletinDirectory + settings->plainBulletinFile : "";
    // Old bulletins are planted, and later compared, only when all four files have different
    // names; otherwise planting one would replace the log, the settings or the other bulletin.
    const bool apart = settings && !ansiPath.empty() && !plainPath.empty() &&
                       ansiPath != plainPath && ansiPath != logPath && plainPath != logPath &&
                       ansiPath != settingsFileName && plainPath != settingsFileName;

    testing::MemoryFileSystem files;
    files.addFile(settingsFileName, input.settings);
    files.addFile(logPath, input.log);
    if (apart) {
        files.addFile(ansiPath, oldAnsi);
        files.addFile(plainPath, oldPlain);
    }
    // The run may end before it reaches the failing call, so no check below demands that a fault
    // make it fail.
    if (input.fault) {
        files.failCall(input.failingCall, *input.fault);
    }
    testing::FakeTerminal terminal = input.interactive ? testing::FakeTerminal::interactive()
                                                       : testing::FakeTerminal::redirected();
    IgnoredBreakKey breakKey;
    testing::ScriptedClock clock{{{1995, 12, 21}}};

    const int status = run(Platform{files, terminal.parts(), breakKey, clock});

    FUZZ_CHECK(files.openFiles() == 0);
    FUZZ_CHECK(files.pendingOutputs() == 0);
    requireNoComplaintFromTheFakes();
    FUZZ_CHECK(status == 0 ||
               std::find(tableNumbers.begin(), tableNumbers.end(), status) != tableNumbers.end());
    // With a fault set, another error may come first, so the number is compared only without one.
    if (settingsFailure && !input.fault) {
        FUZZ_CHECK(status == static_cast<int>(*settingsFailure));
    }
    const std::string& out = terminal.written;
    if (input.interactive) {
        bool prompted = false;
        for (const std::string& call : terminal.calls) {
            prompted |= call == "waitForKey";
        }
        // A key is waited for after a failure and never after a success.
        FUZZ_CHECK(prompted == (status != 0));
    }

    if (status == 0) {
        FUZZ_CHECK(settings.has_value());
        if (!input.interactive) {
            // A log with three download fields must give the progress text, three dots and nothing
            // more.
            FUZZ_CHECK(out == std::string(progress) + std::string(downloadFields(input.log), '.'));
        }
        // Line ends inside a quoted title or a quoted log field add lines of their own.
        const bool exact = settings->titleLine.find("\r\n") == std::string::npos &&
                           input.log.find('"') == std::string::npos;
        // A missing file counts as empty, with 0 lines, and so fails either check below.
        const auto lines = [&](const std::string& path) {
            return occurrences(files.fileBytes(path).value_or(""), "\r\n");
        };
        FUZZ_CHECK(exact ? lines(plainPath) == 23 : lines(plainPath) >= 23);
        // When both bulletins share one name, the file is held to the plain bulletin's count
        // alone.
        if (ansiPath != plainPath) {
            FUZZ_CHECK(exact ? lines(ansiPath) == 22 : lines(ansiPath) >= 22);
        }
        return;
    }

    if (!input.interactive) {
        FUZZ_CHECK(occurrences(out, reportMiddle) == 1);
        const unsigned step = reportedStep(out, status);
        FUZZ_CHECK(step == 0x0003 || step == 0x0006 || step == 0x0008 || step == 0x000A);
        // A failure at this step comes before any progress is shown.
        if (step == 0x0003) {
            FUZZ_CHECK(out.find(progress) == std::string::npos);
        }
        if (apart) {
            const std::string ansi = files.fileBytes(ansiPath).value_or("");
            // Only at step 0x000A is the new ANSI bulletin already in place; at the earlier steps
            // the old one must be untouched, byte for byte.
            FUZZ_CHECK(step == 0x000A ? occurrences(ansi, "\r\n") >= 22 : ansi == oldAnsi);
        }
    }
    // Only failed runs get here, and none may have changed the plain bulletin. An interactive
    // run's step isn't read, so its ANSI bulletin may be old or new, but a part-written one of
    // under 22 lines is neither.
    if (apart) {
        FUZZ_CHECK(files.fileBytes(plainPath) == oldPlain);
        const std::string ansi = files.fileBytes(ansiPath).value_or("");
        FUZZ_CHECK(ansi == oldAnsi || occurrences(ansi, "\r\n") >= 22);
    }
}

}  // namespace
}  // namespace bramwick::fuzz

// Files, terminal and clock are made afresh for each input, so none of their contents carry over
// to the next.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    bramwick::fuzz::requireRun(bramwick::fuzz::inputOf(data, size));
    return 0;
}
