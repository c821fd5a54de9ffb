#include "support/fake_terminal.hpp"

namespace bramwick::testing {

FakeTerminal FakeTerminal::interactive(ScreenSize size) {
    FakeTerminal terminal;
    terminal.inputIsTerminal = true;
    terminal.outputIsTerminal = true;
    terminal.outputReachesTerminal = true;
    terminal.placesCursor = true;
    terminal.size = size;
    return terminal;
}

FakeTerminal FakeTerminal::redirected(ScreenSize size) {
    FakeTerminal terminal;
    terminal.size = size;
    return terminal;
}

void FakeTerminal::writeOutput(std::string_view bytes) {
    written += bytes;
    ++writeCalls;
}

void FakeTerminal::enterRunMode(RefreshTick& /*tick*/) {
    calls.emplace_back("enterRunMode");
}

void FakeTerminal::leaveRunMode() {
    calls.emplace_back("leaveRunMode");
}

void FakeTerminal::setEmergencyRestore(std::string_view bytes) {
    emergencyRestore = bytes;
}

void FakeTerminal::setRedraw(std::function<void()> redraw) {
    this->redraw = std::move(redraw);
}

void FakeTerminal::pauseBriefly() {
    calls.emplace_back("pauseBriefly");
}

void FakeTerminal::discardTypedAhead() {
    calls.emplace_back("discardTypedAhead");
}

void FakeTerminal::waitForKey() {
    calls.emplace_back("waitForKey");
}

}  // namespace bramwick::testing
