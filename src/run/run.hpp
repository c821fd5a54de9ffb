#pragma once
// One run of the program, from switching off the break key to the exit
// status, and the listing run that prints the ranking instead.

#include <string_view>

#include "platform/platform.hpp"

namespace bramwick {

struct RunOptions {
    // After a run that succeeded, a line on standard error of what it did
    // (closing_lines.hpp); after a failure, its failure line is what is said.
    bool verbose = false;
};

// Runs every step in order; returns 0 after success, the error number after a failure.
int run(const Platform& platform, const RunOptions& options = {});

// Reads the settings and the caller log as run() does and prints the whole
// ranking (ranking_list.hpp) on standard output; writes no file and draws no
// screen. A failure gives a run's report, its line and its exit status, the
// report on standard error before the line, and no key prompt: standard
// output holds the ranking or nothing.
int listRanking(const Platform& platform, const RunOptions& options = {});

// Prints `text`, the usage or the version, on standard output; returns 0. A
// standard output that cannot take it gives a listing's line on standard
// error and its exit status, with no report: the text is all it was asked for.
int printReply(const Platform& platform, std::string_view text);

}  // namespace bramwick
