#pragma once
// What the tmux tests of the program look at on the pane, and the files they
// give it.

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "e2e/binary_in_tmux.hpp"
#include "e2e/tmux_session.hpp"

namespace bramwick::testing {

inline constexpr std::string_view promptText = "Hit any key to return to system";

// Shell text for BinaryInTmux's `beforeRun`: the script waits for the file
// "go" in the board before it starts the program, so that the pane's bytes
// (TmuxSession::recordOutput) are recorded from the first.
inline constexpr const char* waitForGo = "while [ ! -e go ]; do sleep 0.02; done\n";

// One row of the pane (counted from 1) without its trailing blanks.
std::string row(const TmuxSession& pane, int number);
// "upper lower" of the pane's scroll region, rows counted from 0 as tmux does.
std::string scrollRegion(const TmuxSession& pane);

// `stty -g` of the pane's terminal as it is now.
std::string terminalModes(const TmuxSession& pane);

// A key for the prompt, once its pause is over: a key typed before that is
// thrown away as typed ahead.
void pressKeyAtPrompt(const TmuxSession& pane);

// After the program has ended: the cursor shown, no scroll region, and the
// modes as before the run.
void expectTerminalAsFound(const BinaryInTmux& run);

// After the program has ended, once the terminal is given back: `line`, the
// failure's line on standard error (its LF left out), on the rows right
// above the cursor, wrapped at the pane's width, with the key prompt on the
// row above it; the cursor shown at the start of its row.
void expectLineBelowThePrompt(const TmuxSession& pane, std::string_view line);

// bramwick.cfg with the caller log in the board's folder and the bulletins in
// `bulletinFolder` (with its closing backslash; "" for the board's folder).
std::string boardSettings(const std::string& bulletinFolder = "");
// `count` download entries of the caller log.
std::string downloads(int count);

}  // namespace bramwick::testing
