#pragma once
// A check run in a child process, for a fault, a limit or a user that the
// test process must not keep. POSIX only.

#include <functional>
#include <string>

namespace bramwick::testing {

// What `check` returns (or the report of the RunError it raises) is what went
// wrong, empty when all went right; a child that does not exit normally adds
// that too.
std::string inChild(const std::function<std::string()>& check);

}  // namespace bramwick::testing
