// Counting downloads drawn with a Zipf-like popularity from 100 to 1,000,000
// different names into a part's tally, as the scan hands them over (views
// into text that is already in the cache), and the part added to a whole.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "analysis/download_tally.hpp"
#include "analysis/part_tally.hpp"
#include "caller_log_generator.hpp"

namespace bramwick::bench {
namespace {

std::vector<std::string_view> zipfNames(std::size_t different, std::string& text) {
    CallerLogGenerator generator(different, 1);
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
    return names;
}

constexpr int passes = 32;
// About the downloads of a block of 64 KiB of a log.
constexpr std::size_t blockNames = 600;

// Counted in a part one at a time, or a block's names at once as the scan
// counts them; then the part added to a whole.
void recordZipfDownloads(benchmark::State& state, bool inBlocks) {
    std::string text;
    const std::vector<std::string_view> names =
        zipfNames(static_cast<std::size_t>(state.range(0)), text);
    for (auto _ : state) {
        PartTally part;
        for (int pass = 0; pass < passes; ++pass) {
            if (inBlocks) {
                for (std::size_t from = 0; from < names.size(); from += blockNames) {
                    part.recordAll(
                        std::span(names).subspan(from, std::min(blockNames, names.size() - from)));
                }
            } else {
                for (const std::string_view name : names) {
                    part.recordDownload(name);
                }
            }
        }
        DownloadTally tally;
        tally.add(part);
        benchmark::DoNotOptimize(tally.nextPlace());
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * passes * names.size()));
}

void recordOneByOne(benchmark::State& state) {
    recordZipfDownloads(state, false);
}

void recordInBlocks(benchmark::State& state) {
    recordZipfDownloads(state, true);
}

BENCHMARK(recordOneByOne)->Arg(100)->Arg(10000)->Arg(1000000)->Unit(benchmark::kMillisecond);
BENCHMARK(recordInBlocks)->Arg(100)->Arg(10000)->Arg(1000000)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace bramwick::bench

BENCHMARK_MAIN();
