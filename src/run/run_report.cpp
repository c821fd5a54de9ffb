#include "run/run_report.hpp"

#include <array>
#include <cstdio>

namespace bramwick {

namespace {

std::string hexWord(unsigned value) {
    std::array<char, 5> digits{};
    std::snprintf(digits.data(), digits.size(), "%04X", value & 0xFFFFu);
    return digits.data();
}

}  // namespace

std::string runReport(const RunError& error, RunStep step) {
    std::string report = "\r\n";
    report += errorMessage(error.number());
    report += " in ";
    report += "module ";
    report += programName;
    report += " at address ";
    report += hexWord(static_cast<unsigned>(step));
    report += ':';
    report += hexWord(static_cast<unsigned>(error.operation()));
    report += "\r\n";
    return report;
}

void keyPrompt(Console& console, Terminal& terminal) {
    if (!terminal.standardInputIsTerminal() || !terminal.standardOutputIsTerminal()) {
        return;
    }
    console.writeStandardOutput("\r\n");
    console.writeStandardOutput(keyPromptText);
    console.present();
    terminal.pauseBriefly();
    terminal.discardTypedAhead();
    terminal.waitForKey();
    console.writeStandardOutput("\r\n");
    console.present();
}

// A failure exits with its error number, so that a scheduler or a script can
// tell it from success.
int exitStatus(const RunError& error) {
    return static_cast<int>(error.number());
}

}  // namespace bramwick
