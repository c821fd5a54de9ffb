// Arbitrary bytes, thick with those that change how fields are read (the
// dictionary's), scanned by the scan kernel in two blocks cut at every
// place, and in one, with each block pass that this build and processor
// have: the marks and the names counted must be those of the exact rules
// over the whole text.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "analysis/part_tally.hpp"
#include "analysis/scan_kernel.hpp"
#include "fuzz_check.hpp"
#include "support/exact_scan.hpp"
#include "support/scan_widths.hpp"
#include "textio/byte_scan.hpp"

namespace bramwick::fuzz {
namespace {

// The text cut at `cut` into two blocks, each read into a buffer of its own
// with the padding after it holding whatever the text holds there.
testing::ScanCounts scanInTwo(ScanKernel& kernel, std::string_view text, std::size_t cut) {
    kernel.restart();
    PartTally tally;
    const std::string padded = std::string(text) + std::string(scanPadding, '\n');
    std::string first = padded.substr(0, cut + scanPadding);
    ScanKernel::Stop stop = kernel.scan(first.data(), cut, 0, false, tally);
    if (stop == ScanKernel::Stop::NeedsBytes) {
        std::string second = padded.substr(cut);
        stop = kernel.scan(second.data(), text.size() - cut, cut, true, tally);
    }
    FUZZ_CHECK(stop == ScanKernel::Stop::End);
    return testing::countsOf(kernel.takeEntries(), tally);
}

}  // namespace
}  // namespace bramwick::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace bramwick;
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const bramwick::testing::ScanCounts expected = bramwick::testing::scanExactly(text);
    for (const bramwick::testing::ScanWidth& width : bramwick::testing::scanWidthsHere()) {
        ScanKernel kernel(size, width.width);
        // Every cut of a short text; of a longer one, every cut near its
        // start and end and a spread of those between.
        const std::size_t step = size <= 600 ? 1 : size / 300;
        for (std::size_t cut = 0; cut <= size; cut += (cut < 100 || size - cut < 100) ? 1 : step) {
            FUZZ_CHECK(fuzz::scanInTwo(kernel, text, cut) == expected);
        }
    }
    return 0;
}
