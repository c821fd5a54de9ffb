// Counting a long run of downloads, drawn with a Zipf-like popularity from
// 100 to 10,000 different names, into a new tally.

#include <benchmark/benchmark.h>

#include <cstddef>
#include <string>
#include <vector>

#include "analysis/download_tally.hpp"
#include "caller_log_generator.hpp"

namespace bramwick::bench {
namespace {

void recordZipfDownloads(benchmark::State& state) {
    CallerLogGenerator generator(static_cast<std::size_t>(state.range(0)), 1);
    std::vector<std::string> names;
    for (int i = 0; i < 1 << 20; ++i) {
        const std::string& path = generator.drawPath();
        names.push_back(path.substr(path.rfind('\\') + 1));
    }
    for (auto _ : state) {
        DownloadTally tally;
        for (const std::string& name : names) {
            tally.recordDownload(name);
        }
        benchmark::DoNotOptimize(tally.entryCount());
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * names.size()));
}

BENCHMARK(recordZipfDownloads)->Arg(100)->Arg(10000)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace bramwick::bench

BENCHMARK_MAIN();
