#pragma once
// A fault that this machine does not have, made real for one process: the
// kernel itself (a seccomp filter) fails a system call with a chosen error,
// as a file system without unnamed files or without room for attributes
// would, or kills the process at that very call. The filter lasts for the
// rest of the process and passes to the programs it runs: for a forked child
// only. Linux only.

#include <cstdint>

namespace bramwick::testing {

// Makes every call of system call `number` fail with `error`; with `bits`,
// only the calls whose argument number `argument` (from 0) holds all of
// them. False, with nothing changed, where the kernel takes no filter.
bool refuseSystemCall(long number, int error, unsigned argument = 0, std::uint32_t bits = 0);

// Kills the process outright as it makes system call `number`, before the
// call does anything: as SIGKILL would at that moment, no handler runs.
bool killAtSystemCall(long number);

// The openat() of an unnamed file (O_TMPFILE) fails with EOPNOTSUPP.
bool refuseUnnamedFiles();

}  // namespace bramwick::testing
