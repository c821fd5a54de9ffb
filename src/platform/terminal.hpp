#pragma once
// Standard input and output and the terminal behind them, as the parts that
// a run takes one by one: the standard streams, the display, the keyboard,
// the run mode, and what the streams lead to.

#include <string_view>

#include "platform/display.hpp"
#include "platform/keyboard.hpp"
#include "platform/run_mode.hpp"
#include "platform/standard_streams.hpp"

namespace bramwick {

// What the standard streams lead to, as the platform found it at the start.
struct TerminalFacts {
    bool inputIsTerminal = false;
    // Standard output is the run's terminal, where it draws the screen and
    // takes the run mode.
    bool outputIsTerminal = false;
    // False for a terminal that cannot place its cursor (TERM=dumb and the like).
    bool canPlaceCursor = false;
    // Standard error leads to the very terminal that shows the screen, where
    // a line of its own would land in the display.
    bool errorIsTheScreen = false;
    // Bytes written to standard output, or to standard error, reach a
    // terminal, the run's own or not: one that may act on the C1 controls
    // (0x80-0x9F) among them, as on the others.
    bool outputReachesTerminal = false;
    bool errorReachesTerminal = false;
    // The line end of text for a reader (the usage, the version, a listing,
    // the lines on standard error): the platform's own, LF or CR LF, so that
    // a file that gets both standard output and standard error has one kind.
    // The screen and the report keep their DOS line ends.
    std::string_view textLineEnd = "\n";
};

// The parts, each a small interface of its own that a test fakes alone, and
// the facts.
struct Terminal {
    StandardStreams& streams;
    Display& display;
    Keyboard& keyboard;
    RunMode& runMode;
    TerminalFacts facts;
};

}  // namespace bramwick
