#pragma once
// The process before a run can begin, when memory is too short for its own
// data: the check made first of all, and the start-up report, the message
// between two line ends with no location and no key prompt.

namespace bramwick {

// False when the memory that the process needs to begin is not there. Made
// before anything else asks for memory.
bool startUpMemoryIsThere();

// "\r\nOut of memory\r\n" on standard output and a line on standard error
// that says it came at the start, made and written without allocating;
// gives the exit status to end with.
int reportStartUpShortOfMemory() noexcept;

}  // namespace bramwick
