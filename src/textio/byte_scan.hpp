#pragma once
// Every search for bytes that the reading of the logs makes: the bytes that
// end a run of collected bytes (a comma, CR, LF or NUL in an unquoted field,
// a double quote or NUL in a quoted one), the end of a run of spaces, one
// byte forwards or backwards, a line end and the download marker. Sixteen or
// sixty-four bytes at a time where SSE2 is there (every x86-64), one at a
// time elsewhere.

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
// `to`. Without a loop for the few spaces that begin a typical line.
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

// Marks over a block, one bit per byte: bit i % 64 of word i / 64 stands for
// byte i. The position just past the block is marked too, so that every
// search ends inside the block, and the word after it is clear.
inline constexpr std::size_t markWordsFor(std::size_t length) {
    return length / 64 + 2;
}

// The last marked position in [from, to), or `to` when there is none.
inline std::size_t lastMark(const std::uint64_t* words, std::size_t from, std::size_t to) {
    if (from >= to) {
        return to;
    }
    std::size_t word = (to - 1) / 64;
    std::uint64_t bits = words[word] & (~std::uint64_t{0} >> (63 - (to - 1) % 64));
    while (bits == 0 && word > from / 64) {
        bits = words[--word];
    }
    const std::size_t found = word * 64 + 63 - static_cast<std::size_t>(std::countl_zero(bits));
    return bits != 0 && found >= from ? found : to;
}

// The first marked position from `from` (at most the block's length) on.
inline std::size_t nextMark(const std::uint64_t* words, std::size_t from) {
    std::size_t word = from / 64;
    std::uint64_t bits = words[word] & (~std::uint64_t{0} << (from % 64));
    while (bits == 0) {
        bits = words[++word];
    }
    return word * 64 + static_cast<std::size_t>(std::countr_zero(bits));
}

// The marks nearest to `at` on either side: the last in [from, at) (or `at`
// when there is none) and the first after `at`; most often both in the
// word of `at`.
struct MarksAround {
    std::size_t before;
    std::size_t after;
};

inline MarksAround marksAround(const std::uint64_t* words, std::size_t from, std::size_t at) {
    const std::size_t word = at / 64;
    const std::uint64_t bits = words[word];
    const std::uint64_t below = bits & ((std::uint64_t{1} << (at % 64)) - 1);
    const std::uint64_t above = bits & ((~std::uint64_t{0} << (at % 64)) << 1);
    MarksAround around{};
    if (below != 0) {
        const std::size_t found =
            word * 64 + 63 - static_cast<std::size_t>(std::countl_zero(below));
        around.before = found >= from ? found : at;
    } else {
        const std::size_t found = lastMark(words, from, word * 64);
        around.before = found < word * 64 ? found : at;
    }
    around.after = above != 0 ? word * 64 + static_cast<std::size_t>(std::countr_zero(above))
                              : nextMark(words, word * 64 + 64);
    return around;
}

// The marks of positions [from, from + 56), from at most the block's length:
// bit i for position from + i (higher bits may hold later marks). One load
// where the words' bytes run in the order of their bits.
inline constexpr std::size_t markWindowSize = 56;

inline std::uint64_t markWindow(const std::uint64_t* words, std::size_t from) {
    if constexpr (std::endian::native == std::endian::little) {
        std::uint64_t bits;
        std::memcpy(&bits, reinterpret_cast<const char*>(words) + from / 8, sizeof bits);
        return bits >> (from % 8);
    } else {
        const std::size_t word = from / 64;
        const std::size_t shift = from % 64;
        // (The next word shifted in two steps: by 64 in all where `shift` is 0.)
        return words[word] >> shift | (words[word + 1] << 1) << (63 - shift);
    }
}

// Whether any position in [from, to) (from < to) is marked.
inline bool anyMark(const std::uint64_t* words, std::size_t from, std::size_t to) {
    const std::size_t first = from / 64;
    const std::size_t last = (to - 1) / 64;
    const std::uint64_t head = ~std::uint64_t{0} << (from % 64);
    const std::uint64_t tail = ~std::uint64_t{0} >> (63 - (to - 1) % 64);
    if (first == last) {
        return (words[first] & head & tail) != 0;
    }
    if ((words[first] & head) != 0) {
        return true;
    }
    for (std::size_t word = first + 1; word < last; ++word) {
        if (words[word] != 0) {
            return true;
        }
    }
    return (words[last] & tail) != 0;
}

// The events of a block for a scan that looks for a marker (of two bytes or
// more) before anything else: the places where the marker may begin (its
// first byte, with its last byte where it would end), and the bytes that may
// change how fields are read: a double quote, a NUL, a Ctrl-Z, a CR without
// an LF after it, the byte before an LF without a CR before it, an LF that
// begins the block and a CR that ends it. Every such place is marked; a few
// others may be too. One pass over the block, 64 bytes at a time where the
// processor has AVX-512 (BW), 32 where it has AVX2 (asked once, when the
// events are made), 16 with SSE2, one at a time elsewhere.
class BlockEvents {
  public:
    // How many bytes at a time a pass takes, narrowest first.
    enum class Width : std::uint8_t { One, Sse2, Avx2, Avx512 };

    // The widest pass that this build and this processor have, and that is
    // not wider than `widest`.
    explicit BlockEvents(std::string_view marker, Width widest = Width::Avx512);
    // Whether this build and this processor have passes of `width`.
    static bool has(Width width);

    // The widest width not wider than `cap` for which `there(width)` holds;
    // One, which every build has, when there is no other.
    template <typename There>
    static constexpr Width widestOf(There there, Width cap) {
        Width width = cap;
        while (width != Width::One && !there(width)) {
            width = static_cast<Width>(static_cast<std::uint8_t>(width) - 1);
        }
        return width;
    }

    // The width of this pass.
    Width width() const { return width_; }

    // Marks the events of bytes[0, length), which are followed by scanPadding
    // readable bytes, in `events`, and its commas and CRs in `ends` (each
    // markWordsFor(length) words). True when there is a Ctrl-Z among them.
    bool mark(const char* bytes, std::size_t length, std::uint64_t* events,
              std::uint64_t* ends) const {
        return mark_(bytes, length, events, ends, shape_);
    }

    // The marker's bytes that the pass compares.
    struct Shape {
        char first;
        char last;
        std::size_t lastAt;
    };

    using Marking = bool (*)(const char*, std::size_t, std::uint64_t*, std::uint64_t*,
                             const Shape&);

  private:
    Shape shape_;
    Width width_;
    Marking mark_;
};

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
