#pragma once
// Each width of the scan's block pass, with the value of BRAMWICK_SCAN_WIDTH
// that caps a run at it, for tests that run the scan at every width.

#include <array>
#include <ostream>
#include <vector>

#include "textio/block_events.hpp"

namespace bramwick {

namespace testing {

struct ScanWidth {
    BlockEvents::Width width;
    const char* name;
};

inline std::ostream& operator<<(std::ostream& out, const ScanWidth& width) {
    return out << width.name;
}

inline constexpr std::array<ScanWidth, 4> scanWidths{{{BlockEvents::Width::Avx512, "avx512"},
                                                      {BlockEvents::Width::Avx2, "avx2"},
                                                      {BlockEvents::Width::Sse2, "sse2"},
                                                      {BlockEvents::Width::One, "bytes"}}};

// Those that this build and this processor have.
inline std::vector<ScanWidth> scanWidthsHere() {
    std::vector<ScanWidth> here;
    for (const ScanWidth& width : scanWidths) {
        if (BlockEvents::has(width.width)) {
            here.push_back(width);
        }
    }
    return here;
}

}  // namespace testing

// A width by its name, in what the tests print.
inline void PrintTo(BlockEvents::Width width, std::ostream* out) {
    for (const testing::ScanWidth& named : testing::scanWidths) {
        if (named.width == width) {
            *out << named.name;
        }
    }
}

}  // namespace bramwick
