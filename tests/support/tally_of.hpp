#pragma once
// Tallies made as the scan makes them: downloads counted in a part, and the
// part added to the whole after the parts before it.

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "analysis/download_tally.hpp"

namespace bramwick::testing {

// Names with their download counts, in the order in which they first came.
using NameCounts = std::vector<std::pair<std::string, std::uint64_t>>;

// Adds the downloads to `tally` as its next part; its order is settled.
void addDownloads(DownloadTally& tally, const NameCounts& counts);
void addDownloads(DownloadTally& tally, const std::vector<std::string>& names);

DownloadTally tallyOf(const NameCounts& counts);
DownloadTally tallyOf(const std::vector<std::string>& names);

// The tally's entries in the order of first appearance, settled first (as
// a listing settles it: the scan leaves the order to whoever needs it).
NameCounts entriesOf(DownloadTally& tally);

}  // namespace bramwick::testing
