#include "analysis/scan_options.hpp"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <string_view>

#include "platform/worker_thread.hpp"

namespace bramwick {

namespace {

constexpr std::size_t mostWorkers = 16;

// The cap that scanWidthVariable names; none (the widest) for no value or one
// it does not name. Read where the run's shape is made, once a scan, and kept
// nowhere else: the tests set the cap in the shape instead.
BlockEvents::Width widestPassAllowed() {
    using Width = BlockEvents::Width;
    struct Named {
        std::string_view name;
        Width width;
    };
    constexpr std::array<Named, 4> widths{{{"avx512", Width::Avx512},
                                           {"avx2", Width::Avx2},
                                           {"sse2", Width::Sse2},
                                           {"bytes", Width::One}}};
    const char* value = std::getenv(scanWidthVariable);
    if (value == nullptr) {
        return Width::Avx512;
    }
    const auto* named = std::find_if(widths.begin(), widths.end(),
                                     [value](const Named& width) { return width.name == value; });
    return named != widths.end() ? named->width : Width::Avx512;
}

}  // namespace

ScanOptions defaultScanOptions() {
    ScanOptions shape;
    const unsigned processors = usableProcessors();
    // The calling thread takes a share of the pieces too.
    shape.workers = processors >= 2 ? std::min<std::size_t>(processors - 1, mostWorkers) : 0;
    shape.sharedFrom = std::uint64_t{8} << 20;
    shape.widestPass = widestPassAllowed();
    return shape;
}

}  // namespace bramwick
