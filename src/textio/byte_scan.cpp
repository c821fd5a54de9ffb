#include "textio/byte_scan.hpp"

namespace bramwick {

void markUnquotedStops(const char* bytes, std::size_t length, std::uint64_t* words) {
    const std::size_t wordCount = length / 64 + 1;  // the clear word after them is set below
    for (std::size_t word = 0; word < wordCount; ++word) {
        const char* chunk = bytes + word * 64;
        std::uint64_t bits = 0;
#if defined(BRAMWICK_SIMD_SCANS)
        // The last word reads into the padding; its bits are cleared below.
        for (int part = 3; part >= 0; --part) {
            bits = bits << 16 | detail::stopMask(chunk + part * 16, StopSet::Unquoted);
        }
#else
        const std::size_t count = word + 1 < wordCount ? 64 : length % 64;
        for (std::size_t i = 0; i < count; ++i) {
            bits |= std::uint64_t{detail::unquotedStops[static_cast<unsigned char>(chunk[i])]} << i;
        }
#endif
        words[word] = bits;
    }
    const std::size_t last = length / 64;
    words[last] &= (std::uint64_t{1} << (length % 64)) - 1;
    words[last] |= std::uint64_t{1} << (length % 64);
    words[last + 1] = 0;
}

}  // namespace bramwick
