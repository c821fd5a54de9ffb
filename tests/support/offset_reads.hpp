#pragma once
// The checks of a file that reads at offsets, for each platform's readable
// file: every offset that matters gives the file's bytes from there, or
// nothing from its end on, and two threads reading at once each get the
// whole file.

#include <cstddef>
#include <string>
#include <string_view>

#include "platform/file_system.hpp"

namespace bramwick::testing {

// Decimal numbers, one a line, cut to `size`: no two blocks alike, so that a
// block read from the wrong offset shows.
std::string numberedLines(std::size_t size);

// `file` holds `bytes` (from numberedLines, a few KiB or more).
void expectReadsAtOffsets(ReadableFile& file, std::string_view bytes);

}  // namespace bramwick::testing
