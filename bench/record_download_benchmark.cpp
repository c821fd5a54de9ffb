// Counting downloads drawn with a Zipf-like popularity from 100 to 10,000
// different names into a new tally, as the scan hands them over: views into
// text that is already in the cache.

#include <benchmark/benchmark.h>

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "analysis/download_tally.hpp"
#include "caller_log_generator.hpp"

namespace bramwick::bench {
namespace {

void recordZipfDownloads(benchmark::State& state) {
    CallerLogGenerator generator(static_cast<std::size_t>(state.range(0)), 1);
    std::string text;
    std::vector<std::size_t> ends;
    for (int i = 0; i < 1 << 15; ++i) {
        const std::string& path = generator.drawPath();
        text += path.substr(path.rfind('\\') + 1);
        ends.push_back(text.size());
    }
    std::vector<std::string_view> names;
    for (std::size_t i = 0, start = 0; i < ends.size(); start = ends[i++]) {
        names.emplace_back(text.data() + start, ends[i] - start);
    }
    constexpr int passes = 32;
    for (auto _ : state) {
        DownloadTally tally;
        for (int pass = 0; pass < passes; ++pass) {
            for (const std::string_view name : names) {
                tally.recordDownload(name);
            }
        }
        benchmark::DoNotOptimize(tally.entryCount());
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * passes * names.size()));
}

BENCHMARK(recordZipfDownloads)->Arg(100)->Arg(10000)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace bramwick::bench

BENCHMARK_MAIN();
