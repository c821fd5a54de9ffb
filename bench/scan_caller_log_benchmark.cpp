// The whole scan of a caller log held in memory: reading, the marker search,
// extraction and the tally, without the console.

#include <benchmark/benchmark.h>

#include <cstddef>
#include <string>

#include "analysis/scan_caller_log.hpp"
#include "caller_log_generator.hpp"
#include "memory_file_system.hpp"

namespace bramwick::bench {
namespace {

class CountedDots final : public ScanProgress {
  public:
    void mark(std::uint64_t count) override { dots_ += count; }
    void showMarks() override {}
    std::uint64_t dots() const { return dots_; }

  private:
    std::uint64_t dots_ = 0;
};

void scanTypicalLog(benchmark::State& state) {
    const std::string log = callerLogText(32 << 20, 10000, 1);
    MemoryFileSystem files(log);
    CountedDots dots;
    for (auto _ : state) {
        DownloadTally tally;
        scanCallerLog(files, "", tally, dots);
        benchmark::DoNotOptimize(tally.entryCount());
    }
    benchmark::DoNotOptimize(dots.dots());
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * log.size()));
}

BENCHMARK(scanTypicalLog)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace bramwick::bench

BENCHMARK_MAIN();
