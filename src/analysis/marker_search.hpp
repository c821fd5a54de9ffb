#pragma once
// The test that picks the download fields out of every field of the log:
// whether a field holds the marker anywhere, compared byte for byte. Inline,
// so that a marker known where it is called folds into the code.

#include <bit>
#include <cstddef>
#include <cstring>
#include <string_view>

#include "textio/byte_scan.hpp"

#if defined(BRAMWICK_SIMD_SCANS)
#include <emmintrin.h>
#endif

namespace bramwick {

namespace detail {

inline bool markerAt(const char* at, std::string_view marker) {
    return std::memcmp(at, marker.data(), marker.size()) == 0;
}

#if defined(BRAMWICK_SIMD_SCANS)
// Bit i is set when the bytes at i and at i + last are the marker's first
// and last: the only places where it can begin.
inline unsigned markerCandidates(const char* at, std::size_t last, char first, char final) {
    const __m128i heads = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
    const __m128i tails = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at + last));
    return static_cast<unsigned>(_mm_movemask_epi8(_mm_and_si128(
        _mm_cmpeq_epi8(heads, _mm_set1_epi8(first)), _mm_cmpeq_epi8(tails, _mm_set1_epi8(final)))));
}
#endif

}  // namespace detail

// True when `marker` (not empty) stands anywhere in `field`, in exactly these
// bytes. The field must be followed by fieldPadding readable bytes, as every
// value of the field reader is.
inline bool holdsMarker(std::string_view field, std::string_view marker) {
    static_assert(fieldPadding >= 15);
    if (marker.size() > field.size()) {
        return false;
    }
    const std::size_t last = marker.size() - 1;
    const std::size_t starts = field.size() - last;  // the places where the marker can begin
#if defined(BRAMWICK_SIMD_SCANS)
    // Sixteen places at a time, reading at most 15 bytes past the field.
    for (std::size_t at = 0; at < starts; at += 16) {
        unsigned candidates =
            detail::markerCandidates(field.data() + at, last, marker.front(), marker.back());
        if (starts - at < 16) {
            candidates &= (1u << (starts - at)) - 1;
        }
        for (; candidates != 0; candidates &= candidates - 1) {
            const std::size_t place = at + static_cast<std::size_t>(std::countr_zero(candidates));
            if (detail::markerAt(field.data() + place, marker)) {
                return true;
            }
        }
    }
    return false;
#else
    for (std::size_t at = 0; at < starts; ++at) {
        if (field[at] == marker.front() && detail::markerAt(field.data() + at, marker)) {
            return true;
        }
    }
    return false;
#endif
}

}  // namespace bramwick
