#include "analysis/scan_options.hpp"

#include <algorithm>

#include "platform/worker_thread.hpp"

namespace bramwick {

namespace {

constexpr std::size_t mostWorkers = 16;

}  // namespace

ScanShape defaultScanShape() {
    ScanShape shape;
    const unsigned processors = usableProcessors();
    // The calling thread takes a share of the pieces too.
    shape.workers = processors >= 2 ? std::min<std::size_t>(processors - 1, mostWorkers) : 0;
    shape.sharedFrom = std::uint64_t{8} << 20;
    return shape;
}

}  // namespace bramwick
