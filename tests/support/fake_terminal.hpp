#pragma once
// A terminal in memory: it keeps every byte written to standard output and
// the calls of the key prompt, with the size and the tty answers a test sets.

#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/terminal.hpp"

namespace bramwick::testing {

class FakeTerminal final : public Terminal {
  public:
    bool inputIsTerminal = false;
    bool outputIsTerminal = false;
    bool placesCursor = false;
    ScreenSize size;

    std::string written;
    int writeCalls = 0;
    std::string errors;  // written to standard error
    bool errorIsScreen = false;
    bool outputReachesTerminal = false;
    bool errorReachesTerminal = false;
    std::string lineEnd = "\n";  // of text for standard output, as a platform has it
    std::string emergencyRestore;
    // The tick of a Console made alone, which a test marks to play the
    // platform's timer (a run has its own). Copied by value, as tables of
    // terminals need.
    struct Tick : RefreshTick {
        Tick() = default;
        Tick(const Tick& other) : RefreshTick() { *this = other; }
        Tick& operator=(const Tick& other) {
            other.due() ? mark() : take();
            return *this;
        }
    };
    Tick tick;
    // Set by a test to play a stop and continue, or a resize (with `size`).
    bool screenLost = false;
    std::function<void()> redraw;
    // "enterRunMode", "pauseBriefly", "discardTypedAhead", "waitForKey",
    // "writeError" and the rest, in the order they were called.
    std::vector<std::string> calls;

    // A terminal that shows the screen: both ends terminals, cursor placing.
    static FakeTerminal interactive(ScreenSize size = {});
    // Standard input and output redirected.
    static FakeTerminal redirected(ScreenSize size = {});

    bool standardInputIsTerminal() const override { return inputIsTerminal; }
    bool standardOutputIsTerminal() const override { return outputIsTerminal; }
    bool canPlaceCursor() const override { return placesCursor; }
    ScreenSize screenSize() const override { return size; }

    void writeOutput(std::string_view bytes) override;
    void writeListing(std::string_view bytes) override { writeOutput(bytes); }
    void writeError(std::string_view bytes) override {
        errors += bytes;
        calls.emplace_back("writeError");
    }
    bool standardErrorIsTheScreen() const override { return errorIsScreen; }
    bool standardOutputReachesTerminal() const override { return outputReachesTerminal; }
    bool standardErrorReachesTerminal() const override { return errorReachesTerminal; }
    std::string_view textLineEnd() const override { return lineEnd; }
    void enterRunMode(RefreshTick& tick) override;
    void leaveRunMode() override;
    void setEmergencyRestore(std::string_view bytes) override;
    bool takeScreenLost() override { return std::exchange(screenLost, false); }
    void setRedraw(std::function<void()> redraw) override;
    void pauseBriefly() override;
    void discardTypedAhead() override;
    void waitForKey() override;
};

}  // namespace bramwick::testing
