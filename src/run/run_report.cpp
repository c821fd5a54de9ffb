#include "run/run_report.hpp"

#include <algorithm>
#include <cstdio>

namespace bramwick {

RunReport::RunReport(const RunError& error, RunStep step) {
    append("\r\n");
    append(errorMessage(error.number()));
    append(" in ");
    append("module ");
    append(programName);
    append(" at address ");
    std::array<char, 10> location{};
    std::snprintf(location.data(), location.size(), "%04X:%04X",
                  static_cast<unsigned>(step) & 0xFFFFu,
                  static_cast<unsigned>(error.operation()) & 0xFFFFu);
    append(location.data());
    append("\r\n");
}

// The longest message and the fixed words fit with room to spare.
void RunReport::append(std::string_view text) {
    const std::size_t count = std::min(text.size(), bytes_.size() - length_);
    std::copy_n(text.data(), count, bytes_.data() + length_);
    length_ += count;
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
