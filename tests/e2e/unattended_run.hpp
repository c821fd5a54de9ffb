#pragma once
// The program started as a nightly event starts it, with nothing on its
// standard input and output, for a test that stops or kills it on its way;
// and what such a run leaves in the board's folder.

#include <sys/types.h>

#include <filesystem>
#include <string>
#include <vector>

namespace bramwick::testing {

// Starts the program in `board`, with no core dump; the caller waits for it.
pid_t startUnattended(const std::filesystem::path& board);

// The entries of `folder` whose name begins with a dot: new bulletin files.
std::vector<std::string> hiddenFiles(const std::filesystem::path& folder);

// The CR LF line ends of a bulletin.
int lineCount(const std::string& text);

}  // namespace bramwick::testing
