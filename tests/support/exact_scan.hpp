#pragma once
// The log scan by the exact rules alone, over the whole text at once: the
// field kernel's fields, each holding the marker marked and its name
// counted. The scan kernel's fast way is held to it.

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "analysis/part_tally.hpp"
#include "analysis/scan_options.hpp"

namespace bramwick::testing {

struct ScanCounts {
    EntryCounts entries;  // the downloads are the marks
    // The names in the order they first came, with their counts.
    std::vector<std::pair<std::string, std::uint64_t>> names;

    bool operator==(const ScanCounts&) const = default;
};

ScanCounts countsOf(const EntryCounts& entries, const PartTally& tally);

// The text ends at its end, or at its first Ctrl-Z.
ScanCounts scanExactly(std::string_view text);

}  // namespace bramwick::testing
