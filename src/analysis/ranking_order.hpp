#pragma once
// The ranking of a tally by count, highest first: the order in which the
// pass-by-pass exchange ranking leaves the counts, computed in O(n log n)
// instead of by the quadratic passes.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "analysis/download_tally.hpp"

namespace bramwick {

// The passes: for i = 1..n, for j = 1..i, exchange entries i and j when the
// count of i is greater than the count of j. Gives, for each position of the
// ranked list, the index in `counts` of the entry that ends up there; the
// counts' memory is given back as soon as they are read.
std::vector<std::size_t> rankingOrder(std::vector<std::uint64_t> counts);

// The tally's entry indices in ranked order: the rankingOrder of its
// counts, once settleOrder() has put the entries in order (a listing's).
std::vector<std::size_t> rankByCount(const DownloadTally& tally);

// The first `places` entries of the ranking (fewer where there are fewer),
// found without the order of every entry (the bulletins').
std::vector<TallyEntry> rankTop(const DownloadTally& tally, std::size_t places);

}  // namespace bramwick
