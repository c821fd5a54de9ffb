// Ranking a tally of 10^3 to 10^6 names whose counts fall off like a Zipf
// law: a few names downloaded very often, long runs of ties among the rest.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "analysis/download_tally.hpp"
#include "analysis/part_tally.hpp"
#include "analysis/ranking_order.hpp"

namespace bramwick {
namespace {

DownloadTally zipfTally(std::size_t names) {
    // Popularity rank k gets about top / k downloads; names arrive in random
    // order of popularity.
    std::vector<std::size_t> popularity(names);
    for (std::size_t i = 0; i < names; ++i) {
        popularity[i] = i + 1;
    }
    std::mt19937_64 random(42);
    std::shuffle(popularity.begin(), popularity.end(), random);
    const double top = 100000.0;
    PartTally part;
    for (std::size_t i = 0; i < names; ++i) {
        part.recordDownloads(
            "FILE" + std::to_string(i) + ".ZIP",
            std::max<std::uint64_t>(1, static_cast<std::uint64_t>(top / popularity[i])));
    }
    DownloadTally tally;
    tally.add(part);
    tally.settleOrder();
    return tally;
}

void rankZipfTally(benchmark::State& state) {
    const DownloadTally tally = zipfTally(static_cast<std::size_t>(state.range(0)));
    for (auto _ : state) {
        const std::vector<std::size_t> ranking = rankByCount(tally);
        benchmark::DoNotOptimize(ranking.data());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

BENCHMARK(rankZipfTally)->RangeMultiplier(10)->Range(1000, 1000000)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace bramwick

BENCHMARK_MAIN();
