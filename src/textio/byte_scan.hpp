#pragma once
// Every search for bytes that the reading of the logs makes: the bytes that
// end a run of collected bytes (a comma, CR, LF or NUL in an unquoted field,
// a double quote or NUL in a quoted one), the end of a run of spaces, one
// byte forwards or backwards, a line end and the download marker. Sixteen
// bytes at a time where SSE2 is there (every x86-64), one at a time
// elsewhere. The pass that marks a whole block's events is block_events.hpp.

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

// Sixteen bytes at a time unless a build asks for the one-at-a-time paths.
#if defined(__SSE2__) && !defined(BRAMWICK_SCALAR_SCANS)
#define BRAMWICK_SIMD_SCANS 1
#include <emmintrin.h>
#endif

namespace bramwick {

enum class StopSet { Unquoted, Quoted };

// A search may read this many bytes past its end; they must be readable, and
// what they hold does not matter.
inline constexpr std::size_t scanPadding = 128;

// At least this many bytes (of any content) can be read past the end of every
// value that the field reader hands out, so that a search in it may take 16
// bytes at a time.
inline constexpr std::size_t fieldPadding = 16;
static_assert(scanPadding >= fieldPadding);

namespace detail {

constexpr std::array<bool, 256> stopTable(StopSet set) {
    std::array<bool, 256> stops{};
    stops['\0'] = true;
    if (set == StopSet::Unquoted) {
        stops[','] = stops['\r'] = stops['\n'] = true;
    } else {
        stops['"'] = true;
    }
    return stops;
}

inline constexpr std::array<bool, 256> unquotedStops = stopTable(StopSet::Unquoted);
inline constexpr std::array<bool, 256> quotedStops = stopTable(StopSet::Quoted);

inline std::size_t findStopByteOneByOne(const char* bytes, std::size_t from, std::size_t to,
                                        StopSet set) {
    const std::array<bool, 256>& stops = set == StopSet::Unquoted ? unquotedStops : quotedStops;
    while (from < to && !stops[static_cast<unsigned char>(bytes[from])]) {
        ++from;
    }
    return from;
}

inline std::size_t findNonSpaceOneByOne(const char* bytes, std::size_t from, std::size_t to) {
    while (from < to && bytes[from] == ' ') {
        ++from;
    }
    return from;
}

#if defined(BRAMWICK_SIMD_SCANS)
inline unsigned spaceMask(const char* bytes) {
    const __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes));
    return static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(chunk, _mm_set1_epi8(' '))));
}

// Bit i is set when byte i of the 16 at `bytes` is a stop.
inline unsigned stopMask(const char* bytes, StopSet set) {
    const __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes));
    __m128i stops = _mm_cmpeq_epi8(chunk, _mm_setzero_si128());
    if (set == StopSet::Unquoted) {
        stops = _mm_or_si128(stops, _mm_cmpeq_epi8(chunk, _mm_set1_epi8(',')));
        stops = _mm_or_si128(stops, _mm_cmpeq_epi8(chunk, _mm_set1_epi8('\r')));
        stops = _mm_or_si128(stops, _mm_cmpeq_epi8(chunk, _mm_set1_epi8('\n')));
    } else {
        stops = _mm_or_si128(stops, _mm_cmpeq_epi8(chunk, _mm_set1_epi8('"')));
    }
    return static_cast<unsigned>(_mm_movemask_epi8(stops));
}
#endif

}  // namespace detail

// The position of the first stop byte in bytes[from, to), or `to` when there
// is none.
inline std::size_t findStopByte(const char* bytes, std::size_t from, std::size_t to, StopSet set) {
#if defined(BRAMWICK_SIMD_SCANS)
    for (; from < to; from += 16) {
        if (const unsigned mask = detail::stopMask(bytes + from, set)) {
            // A stop found in the padding is no stop.
            const std::size_t found = from + static_cast<std::size_t>(std::countr_zero(mask));
            return found < to ? found : to;
        }
    }
    return to;
#else
    return detail::findStopByteOneByOne(bytes, from, to, set);
#endif
}

// The position of the first byte in bytes[from, to) that is not a space, or
// `to`. The few spaces that begin a typical line take one step of 16 bytes.
inline std::size_t findNonSpace(const char* bytes, std::size_t from, std::size_t to) {
#if defined(BRAMWICK_SIMD_SCANS)
    for (; from < to; from += 16) {
        if (const unsigned others = ~detail::spaceMask(bytes + from) & 0xFFFFu) {
            const std::size_t found = from + static_cast<std::size_t>(std::countr_zero(others));
            return found < to ? found : to;
        }
    }
    return to;
#else
    return detail::findNonSpaceOneByOne(bytes, from, to);
#endif
}

// The position of the first `wanted` in bytes[from, to), or `to`.
inline std::size_t findByte(const char* bytes, std::size_t from, std::size_t to, char wanted) {
    if (from >= to) {
        return to;
    }
    const void* found = std::memchr(bytes + from, wanted, to - from);
    return found != nullptr ? static_cast<std::size_t>(static_cast<const char*>(found) - bytes)
                            : to;
}

// Bit i set where bytes[i] is `wanted`, for the 16 bytes at `bytes`: for a
// search that looks at a short stretch once, whatever it finds.
inline unsigned byteMask16(const char* bytes, char wanted) {
#if defined(BRAMWICK_SIMD_SCANS)
    const __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes));
    return static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(chunk, _mm_set1_epi8(wanted))));
#else
    unsigned mask = 0;
    for (unsigned i = 0; i < 16; ++i) {
        mask |= unsigned{bytes[i] == wanted} << i;
    }
    return mask;
#endif
}

// The position of the last `wanted` in bytes[from, to), or `to` when there is
// none. Sixteen bytes at a time, backwards, the first of them possibly before
// `from` (bytes[0, to) must be readable): for the end of a path, whose last
// part is short and its folders long.
inline std::size_t findLastByte(const char* bytes, std::size_t from, std::size_t to, char wanted) {
    std::size_t end = to;
#if defined(BRAMWICK_SIMD_SCANS)
    for (; end > from && end >= 16; end -= 16) {
        unsigned found = byteMask16(bytes + end - 16, wanted);
        if (end - 16 < from) {
            found &= ~0u << (from - (end - 16));
        }
        if (found != 0) {
            return end - 16 + static_cast<std::size_t>(31 - std::countl_zero(found));
        }
    }
#endif
    for (; end > from; --end) {
        if (bytes[end - 1] == wanted) {
            return end - 1;
        }
    }
    return to;
}

// The position of the first LF in bytes[from, to) that ends a CR LF, or `to`.
// The byte before `from` (from > 0) is looked at too.
inline std::size_t findCrLf(const char* bytes, std::size_t from, std::size_t to) {
    for (std::size_t at = findByte(bytes, from, to, '\n'); at < to;
         at = findByte(bytes, at + 1, to, '\n')) {
        if (bytes[at - 1] == '\r') {
            return at;
        }
    }
    return to;
}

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

// Where `marker` (not empty) first stands whole in bytes[from, to), in exactly
// these bytes; `to` when it does not. Reads up to 15 bytes past `to`.
inline std::size_t findMarker(const char* bytes, std::size_t from, std::size_t to,
                              std::string_view marker) {
    if (to - from < marker.size()) {
        return to;
    }
    const std::size_t last = marker.size() - 1;
    const std::size_t starts = to - last;  // the places where the marker can begin end here
#if defined(BRAMWICK_SIMD_SCANS)
    // Sixteen places at a time.
    for (std::size_t at = from; at < starts; at += 16) {
        unsigned candidates =
            detail::markerCandidates(bytes + at, last, marker.front(), marker.back());
        if (starts - at < 16) {
            candidates &= (1u << (starts - at)) - 1;
        }
        for (; candidates != 0; candidates &= candidates - 1) {
            const std::size_t place = at + static_cast<std::size_t>(std::countr_zero(candidates));
            if (detail::markerAt(bytes + place, marker)) {
                return place;
            }
        }
    }
#else
    for (std::size_t at = from; at < starts; ++at) {
        if (bytes[at] == marker.front() && detail::markerAt(bytes + at, marker)) {
            return at;
        }
    }
#endif
    return to;
}

}  // namespace bramwick
