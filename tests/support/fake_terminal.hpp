#pragma once
// A terminal in memory: each part that a run takes of it faked in a few
// lines, keeping every byte written to standard output and error, and in one
// list the calls whose order a test checks, across the parts. What the
// streams lead to (`facts`) and the screen's size are a test's to set.

#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/terminal.hpp"

namespace bramwick::testing {

class FakeTerminal final : public StandardStreams, public Display, public Keyboard, public RunMode {
  public:
    TerminalFacts facts;
    // "enterRunMode", "pauseBriefly", "discardTypedAhead", "waitForKey",
    // "writeError" and the rest, in the order they were called.
    std::vector<std::string> calls;

    // A terminal that shows the screen: both ends terminals, cursor placing.
    static FakeTerminal interactive(ScreenSize size = {});
    // Standard input and output redirected.
    static FakeTerminal redirected(ScreenSize size = {});

    // The parts, as a run takes them.
    Terminal parts() { return {*this, *this, *this, *this, facts}; }

    // The standard streams.
    std::string written;
    int writeCalls = 0;
    std::string errors;  // written to standard error
    void writeOutput(std::string_view bytes) override {
        written += bytes;
        ++writeCalls;
    }
    void writeListing(std::string_view bytes) override { writeOutput(bytes); }
    void writeError(std::string_view bytes) override {
        errors += bytes;
        calls.emplace_back("writeError");
    }

    // The display. Set `screenLost` to play a stop and continue, or a resize
    // (with `size`).
    ScreenSize size;
    bool screenLost = false;
    std::string emergencyRestore;
    std::function<void()> redraw;
    ScreenSize screenSize() const override { return size; }
    bool takeScreenLost() override { return std::exchange(screenLost, false); }
    void setEmergencyRestore(std::string_view bytes) override { emergencyRestore = bytes; }
    void setRedraw(std::function<void()> redraw) override { this->redraw = std::move(redraw); }

    // The keyboard.
    void pauseBriefly() override { calls.emplace_back("pauseBriefly"); }
    void discardTypedAhead() override { calls.emplace_back("discardTypedAhead"); }
    void waitForKey() override { calls.emplace_back("waitForKey"); }

    // The run mode.
    void enter(RefreshTick& /*tick*/) override { calls.emplace_back("enterRunMode"); }
    void leave() override { calls.emplace_back("leaveRunMode"); }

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
};

}  // namespace bramwick::testing
