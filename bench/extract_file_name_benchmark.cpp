// Taking the name out of typical download fields, as the scan hands them over.

#include <benchmark/benchmark.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "analysis/extract_file_name.hpp"
#include "caller_log_generator.hpp"

namespace bramwick::bench {
namespace {

void extractFromDownloadFields(benchmark::State& state) {
    CallerLogGenerator generator(10000, 1);
    std::vector<std::string> fields;
    for (int i = 0; i < 4096; ++i) {
        // The prefix is 14 bytes and the tail 12, the same as in a generated download line once
        // its indent is gone.
        fields.push_back("Downloaded    " + generator.drawPath() + " at 08:13:02");
    }
    // Timing starts with this loop, so building the fields is left out.
    for (auto _ : state) {
        for (const std::string& field : fields) {
            const std::optional<std::string_view> name = extractFileName(field);
            // Keeps the compiler from dropping a call whose result is otherwise unused.
            benchmark::DoNotOptimize(name);
        }
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * fields.size()));
}

BENCHMARK(extractFromDownloadFields);

}  // namespace
}  // namespace bramwick::bench

BENCHMARK_MAIN();
