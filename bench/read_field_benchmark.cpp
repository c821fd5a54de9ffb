// The field reader over a caller log held in memory: typical lines, a few of
// them split by a comma or opened by a double quote.

#include <benchmark/benchmark.h>

#include <cstddef>
#include <string>

#include "caller_log_generator.hpp"
#include "memory_file_system.hpp"
#include "textio/input_file.hpp"

namespace bramwick::bench {
namespace {

void readFieldTypicalLines(benchmark::State& state) {
    const std::string log = callerLogText(8 << 20, 10000, 1);
    MemoryFileSystem files(log);
    std::size_t fields = 0;
    for (auto _ : state) {
        InputFile input = openInput(files, "callers.log");
        while (!input.atEndOfFile()) {
            benchmark::DoNotOptimize(input.readField().size());
            ++fields;
        }
        input.close();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * log.size()));
    state.SetItemsProcessed(static_cast<std::int64_t>(fields));
}

BENCHMARK(readFieldTypicalLines)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace bramwick::bench

BENCHMARK_MAIN();
