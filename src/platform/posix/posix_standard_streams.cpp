/*
 * Passes output, listing and error bytes on to the standard descriptors, and gathers what those
 * descriptors lead to. Later facts are computed from fields filled in earlier, so the order of the
 * assignments matters.
 */
#include "platform/posix/posix_standard_streams.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>

#include "platform/posix/descriptor_calls.hpp"

namespace bramwick {

void PosixStandardStreams::writeOutput(std::string_view bytes) {
    writeAll(STDOUT_FILENO, bytes.data(), bytes.size());
}

void PosixStandardStreams::writeListing(std::string_view bytes) {
    writeBlock(STDOUT_FILENO, bytes);
}

void PosixStandardStreams::writeError(std::string_view bytes) {
    writeAll(STDERR_FILENO, bytes.data(), bytes.size());
}

namespace {

// The null test comes first, since a string_view may not be built from a null pointer.
bool canPlaceCursor() {
    const char* name = std::getenv("TERM");
    return name != nullptr && *name != '\0' && std::string_view(name) != "dumb";
}

// st_rdev tells devices apart but means nothing for plain files, so both descriptors must already
// be known as terminals. A failed fstat counts as different.
bool sameTerminal(int one, int other) {
    struct stat first {};
    struct stat second {};
    return ::fstat(one, &first) == 0 && ::fstat(other, &second) == 0 &&
           first.st_rdev == second.st_rdev;
}

}  // namespace

TerminalFacts posixTerminalFacts() {
    TerminalFacts facts;
    facts.inputIsTerminal = ::isatty(STDIN_FILENO) == 1;
    facts.outputReachesTerminal = ::isatty(STDOUT_FILENO) == 1;
    facts.errorReachesTerminal = ::isatty(STDERR_FILENO) == 1;
    // When tcgetpgrp fails it returns -1, which matches no process group, so the result is false.
    facts.outputIsTerminal =
        facts.outputReachesTerminal && ::tcgetpgrp(STDOUT_FILENO) == ::getpgrp();
    facts.canPlaceCursor = canPlaceCursor();
    facts.errorIsTheScreen = facts.outputIsTerminal && facts.errorReachesTerminal &&
                             sameTerminal(STDOUT_FILENO, STDERR_FILENO);
    facts.textLineEnd = "\n";
    return facts;
}

}  // namespace bramwick
