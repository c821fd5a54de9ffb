#include "textio/block_events.hpp"

#if defined(BRAMWICK_SIMD_SCANS)
#include <immintrin.h>
#endif

namespace bramwick {

namespace {

constexpr char ctrlZ = 0x1A;

// The block's end mark in both, the events its edges add; the bits that
// the passes set past the end (from bytes of the padding) are cleared.
void markEdges(const char* bytes, std::size_t length, std::uint64_t* words, std::uint64_t* ends) {
    const std::size_t last = length / 64;
    words[last] &= (std::uint64_t{1} << (length % 64)) - 1;
    ends[last] &= (std::uint64_t{1} << (length % 64)) - 1;
    ends[last] |= std::uint64_t{1} << (length % 64);
    ends[last + 1] = 0;
    if (length > 0 && bytes[0] == '\n') {
        words[0] |= 1;  // whether a CR comes before it is the last block's to say
    }
    if (length > 0 && bytes[length - 1] == '\r') {
        words[(length - 1) / 64] |= std::uint64_t{1} << ((length - 1) % 64);
    }
    words[last] |= std::uint64_t{1} << (length % 64);
    words[last + 1] = 0;
}

// One byte at a time: the events as the passes below find them.
bool markOneByOne(const char* bytes, std::size_t length, std::uint64_t* words, std::uint64_t* ends,
                  const BlockEvents::Shape& shape) {
    bool ctrlZSeen = false;
    for (std::size_t word = 0; word <= length / 64; ++word) {
        std::uint64_t bits = 0;
        std::uint64_t endBits = 0;
        const std::size_t end = word * 64 + 64 < length ? word * 64 + 64 : length;
        for (std::size_t at = word * 64; at < end; ++at) {
            const char byte = bytes[at];
            ctrlZSeen = ctrlZSeen || byte == ctrlZ;
            const bool event = byte == '"' || byte == '\0' || byte == ctrlZ ||
                               (byte == '\r') != (bytes[at + 1] == '\n') ||
                               (byte == shape.first && bytes[at + shape.lastAt] == shape.last);
            bits |= static_cast<std::uint64_t>(event) << (at % 64);
            endBits |= static_cast<std::uint64_t>(byte == ',' || byte == '\r') << (at % 64);
        }
        words[word] = bits;
        ends[word] = endBits;
    }
    markEdges(bytes, length, words, ends);
    return ctrlZSeen;
}

#if defined(BRAMWICK_SIMD_SCANS)

// Sixteen bytes: their events, their commas and CRs in `ends`, and their
// Ctrl-Zs added to `ctrlZs`.
inline unsigned events16(const char* at, const BlockEvents::Shape& shape, __m128i& ctrlZs,
                         unsigned& ends) {
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
    const __m128i next = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at + 1));
    const __m128i lasts = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at + shape.lastAt));
    const __m128i z = _mm_cmpeq_epi8(bytes, _mm_set1_epi8(ctrlZ));
    ctrlZs = _mm_or_si128(ctrlZs, z);
    const __m128i hard = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(bytes, _mm_set1_epi8('"')),
                                                   _mm_cmpeq_epi8(bytes, _mm_setzero_si128())),
                                      z);
    const __m128i crs = _mm_cmpeq_epi8(bytes, _mm_set1_epi8('\r'));
    ends = static_cast<unsigned>(
        _mm_movemask_epi8(_mm_or_si128(crs, _mm_cmpeq_epi8(bytes, _mm_set1_epi8(',')))));
    const __m128i lone = _mm_xor_si128(crs, _mm_cmpeq_epi8(next, _mm_set1_epi8('\n')));
    const __m128i candidates = _mm_and_si128(_mm_cmpeq_epi8(bytes, _mm_set1_epi8(shape.first)),
                                             _mm_cmpeq_epi8(lasts, _mm_set1_epi8(shape.last)));
    return static_cast<unsigned>(
        _mm_movemask_epi8(_mm_or_si128(_mm_or_si128(hard, lone), candidates)));
}

bool markSse2(const char* bytes, std::size_t length, std::uint64_t* words, std::uint64_t* ends,
              const BlockEvents::Shape& shape) {
    __m128i ctrlZs = _mm_setzero_si128();
    for (std::size_t word = 0; word <= length / 64; ++word) {
        const char* chunk = bytes + word * 64;
        std::uint64_t bits = 0;
        std::uint64_t endBits = 0;
        for (int part = 0; part < 4; ++part) {
            unsigned partEnds = 0;
            bits |= std::uint64_t{events16(chunk + part * 16, shape, ctrlZs, partEnds)}
                    << (part * 16);
            endBits |= std::uint64_t{partEnds} << (part * 16);
        }
        words[word] = bits;
        ends[word] = endBits;
    }
    // A Ctrl-Z read from the padding is none: the one-byte search decides.
    const bool ctrlZSeen =
        _mm_movemask_epi8(ctrlZs) != 0 && findByte(bytes, 0, length, ctrlZ) < length;
    markEdges(bytes, length, words, ends);
    return ctrlZSeen;
}

// The same 32 bytes at a time.
__attribute__((target("avx2"))) inline std::uint32_t events32(const char* at,
                                                              const BlockEvents::Shape& shape,
                                                              __m256i& ctrlZs,
                                                              std::uint32_t& ends) {
    const __m256i bytes = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at));
    const __m256i next = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at + 1));
    const __m256i lasts = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at + shape.lastAt));
    const __m256i z = _mm256_cmpeq_epi8(bytes, _mm256_set1_epi8(ctrlZ));
    ctrlZs = _mm256_or_si256(ctrlZs, z);
    const __m256i hard =
        _mm256_or_si256(_mm256_or_si256(_mm256_cmpeq_epi8(bytes, _mm256_set1_epi8('"')),
                                        _mm256_cmpeq_epi8(bytes, _mm256_setzero_si256())),
                        z);
    const __m256i crs = _mm256_cmpeq_epi8(bytes, _mm256_set1_epi8('\r'));
    ends = static_cast<std::uint32_t>(_mm256_movemask_epi8(
        _mm256_or_si256(crs, _mm256_cmpeq_epi8(bytes, _mm256_set1_epi8(',')))));
    const __m256i lone = _mm256_xor_si256(crs, _mm256_cmpeq_epi8(next, _mm256_set1_epi8('\n')));
    const __m256i candidates =
        _mm256_and_si256(_mm256_cmpeq_epi8(bytes, _mm256_set1_epi8(shape.first)),
                         _mm256_cmpeq_epi8(lasts, _mm256_set1_epi8(shape.last)));
    return static_cast<std::uint32_t>(
        _mm256_movemask_epi8(_mm256_or_si256(_mm256_or_si256(hard, lone), candidates)));
}

__attribute__((target("avx2"))) bool markAvx2(const char* bytes, std::size_t length,
                                              std::uint64_t* words, std::uint64_t* ends,
                                              const BlockEvents::Shape& shape) {
    __m256i ctrlZs = _mm256_setzero_si256();
    for (std::size_t word = 0; word <= length / 64; ++word) {
        const char* chunk = bytes + word * 64;
        std::uint32_t lowEnds = 0;
        std::uint32_t highEnds = 0;
        words[word] = std::uint64_t{events32(chunk, shape, ctrlZs, lowEnds)} |
                      std::uint64_t{events32(chunk + 32, shape, ctrlZs, highEnds)} << 32;
        ends[word] = std::uint64_t{lowEnds} | std::uint64_t{highEnds} << 32;
    }
    const bool ctrlZSeen =
        _mm256_movemask_epi8(ctrlZs) != 0 && findByte(bytes, 0, length, ctrlZ) < length;
    markEdges(bytes, length, words, ends);
    return ctrlZSeen;
}

// The same 64 bytes at a time, each compare into a mask of its own.
__attribute__((target("avx512bw"))) bool markAvx512(const char* bytes, std::size_t length,
                                                    std::uint64_t* words, std::uint64_t* ends,
                                                    const BlockEvents::Shape& shape) {
    __mmask64 ctrlZs = 0;
    for (std::size_t word = 0; word <= length / 64; ++word) {
        const char* chunk = bytes + word * 64;
        const __m512i here = _mm512_loadu_si512(chunk);
        const __m512i next = _mm512_loadu_si512(chunk + 1);
        const __m512i lasts = _mm512_loadu_si512(chunk + shape.lastAt);
        const __mmask64 z = _mm512_cmpeq_epi8_mask(here, _mm512_set1_epi8(ctrlZ));
        ctrlZs |= z;
        const __mmask64 crs = _mm512_cmpeq_epi8_mask(here, _mm512_set1_epi8('\r'));
        const __mmask64 hard = _mm512_cmpeq_epi8_mask(here, _mm512_set1_epi8('"')) |
                               _mm512_cmpeq_epi8_mask(here, _mm512_setzero_si512()) | z;
        const __mmask64 lone = crs ^ _mm512_cmpeq_epi8_mask(next, _mm512_set1_epi8('\n'));
        const __mmask64 candidates = _mm512_cmpeq_epi8_mask(here, _mm512_set1_epi8(shape.first)) &
                                     _mm512_cmpeq_epi8_mask(lasts, _mm512_set1_epi8(shape.last));
        words[word] = hard | lone | candidates;
        ends[word] = crs | _mm512_cmpeq_epi8_mask(here, _mm512_set1_epi8(','));
    }
    const bool ctrlZSeen = ctrlZs != 0 && findByte(bytes, 0, length, ctrlZ) < length;
    markEdges(bytes, length, words, ends);
    return ctrlZSeen;
}

#endif

BlockEvents::Marking markingOf(BlockEvents::Width width) {
    switch (width) {
#if defined(BRAMWICK_SIMD_SCANS)
        case BlockEvents::Width::Avx512:
            return &markAvx512;
        case BlockEvents::Width::Avx2:
            return &markAvx2;
        case BlockEvents::Width::Sse2:
            return &markSse2;
#endif
        default:
            return &markOneByOne;
    }
}

}  // namespace

bool BlockEvents::has(Width width) {
#if defined(BRAMWICK_SIMD_SCANS)
    switch (width) {
        case Width::Avx512:
            return __builtin_cpu_supports("avx512bw");
        case Width::Avx2:
            return __builtin_cpu_supports("avx2");
        case Width::Sse2:
        case Width::One:
            return true;
    }
    return false;
#else
    return width == Width::One;
#endif
}

BlockEvents::BlockEvents(std::string_view marker, Width widest)
    : shape_{marker.front(), marker.back(), marker.size() - 1},
      width_(widestOf(&has, widest)),
      mark_(markingOf(width_)) {}

}  // namespace bramwick
