#include "textio/block_events.hpp"

#if defined(BRAMWICK_SIMD_SCANS)
#include <immintrin.h>
#endif

namespace bramwick {

namespace {

constexpr char ctrlZ = 0x1A;

// A word's bytes as a pass finds them, bit i for the byte at its i-th place:
// the rules other than double quotes, the double quotes, the bytes after
// which a double quote may begin a field or a value (a comma, CR, LF, NUL or
// double quote), the blanks, the commas and CRs, and the candidates.
struct WordMarks {
    std::uint64_t rules;
    std::uint64_t quotes;
    std::uint64_t opens;
    std::uint64_t blanks;
    std::uint64_t ends;
    std::uint64_t candidates;
};

// The places of `bits`, a word's candidates from `base` on, listed from
// list[count] on; the count after them. The first two are written whatever
// the word holds, as most words hold none or one: only a word of three or
// more takes a branch that the bytes decide.
[[gnu::always_inline]] inline std::size_t listPlaces(std::uint64_t bits, std::size_t base,
                                                     std::uint32_t* list, std::size_t count) {
    // (Never of no bits, so that the count of zeros takes no branch either.)
    const auto placeOf = [base](std::uint64_t of) {
        constexpr std::uint64_t top = std::uint64_t{1} << 63;
        return static_cast<std::uint32_t>(base +
                                          static_cast<std::size_t>(std::countr_zero(of | top)));
    };
    const std::uint64_t second = bits & (bits - 1);
    const std::uint64_t third = second & (second - 1);
    list[count] = placeOf(bits);
    list[count + 1] = placeOf(second);
    count += static_cast<std::size_t>(bits != 0) + static_cast<std::size_t>(second != 0);
    if (third != 0) [[unlikely]] {
        for (std::uint64_t rest = third; rest != 0; rest &= rest - 1) {
            list[count++] = placeOf(rest);
        }
    }
    return count;
}

// A pass's way through a block of `length` bytes: where its marks go, the
// candidates listed so far, and the word before's opens and blanks (all set
// before the first: what comes before the block is not known).
class Keeping {
  public:
    Keeping(std::size_t length, std::uint64_t* rules, std::uint64_t* ends, std::uint32_t* list)
        : length_(length), rules_(rules), ends_(ends), list_(list) {}

    // Keeps word `word`: its marks, less those of the padding that a pass
    // reads past the end, and its candidates listed. A double quote is a rule
    // where it may open a quoted field or begin a value: after an open, or
    // after a blank that follows an open or a blank. One after any other byte
    // follows a byte of its field, or closes a quoted field, which the scan
    // looks for itself.
    [[gnu::always_inline]] void keep(std::size_t word, const WordMarks& marks) {
        const std::uint64_t opens1 = marks.opens << 1 | opens_ >> 63;
        const std::uint64_t blanks1 = marks.blanks << 1 | blanks_ >> 63;
        const std::uint64_t opens2 = marks.opens << 2 | opens_ >> 62;
        const std::uint64_t blanks2 = marks.blanks << 2 | blanks_ >> 62;
        opens_ = marks.opens;
        blanks_ = marks.blanks;
        const std::uint64_t opening = marks.quotes & (opens1 | (blanks1 & (opens2 | blanks2)));
        const std::uint64_t inBlock =
            word < length_ / 64 ? ~std::uint64_t{0} : (std::uint64_t{1} << (length_ % 64)) - 1;
        rules_[word] = (marks.rules | opening) & inBlock;
        ends_[word] = marks.ends & inBlock;
        count_ = listPlaces(marks.candidates & inBlock, word * 64, list_, count_);
    }

    // What the edges of the block add: its end, marked in both so that
    // every search stops there, an LF that begins it (whether a CR comes
    // before it is the last block's to say) and a CR that ends it (its LF
    // may be the next block's); the word after the end is clear, and the
    // list ends with it.
    BlockEvents::Found finish(const char* bytes, bool ctrlZSeen) {
        const std::size_t last = length_ / 64;
        const std::uint64_t end = std::uint64_t{1} << (length_ % 64);
        rules_[last] |= end;
        ends_[last] |= end;
        rules_[last + 1] = 0;
        ends_[last + 1] = 0;
        if (length_ > 0 && bytes[0] == '\n') {
            rules_[0] |= 1;
        }
        if (length_ > 0 && bytes[length_ - 1] == '\r') {
            rules_[(length_ - 1) / 64] |= std::uint64_t{1} << ((length_ - 1) % 64);
        }
        list_[count_] = static_cast<std::uint32_t>(length_);
        return {.candidates = count_, .ctrlZ = ctrlZSeen};
    }

  private:
    std::size_t length_;
    std::uint64_t* rules_;
    std::uint64_t* ends_;
    std::uint32_t* list_;
    std::size_t count_ = 0;
    std::uint64_t opens_ = ~std::uint64_t{0};
    std::uint64_t blanks_ = ~std::uint64_t{0};
};

// One byte at a time: the marks as the passes below find them.
BlockEvents::Found markOneByOne(const char* bytes, std::size_t length, std::uint64_t* rules,
                                std::uint64_t* ends, std::uint32_t* list,
                                const BlockEvents::Shape& marker) {
    // (A copy: the marks stored could be the shape's, for all the compiler knows.)
    const BlockEvents::Shape shape = marker;
    Keeping keeping(length, rules, ends, list);
    bool ctrlZSeen = false;
    for (std::size_t word = 0; word <= length / 64; ++word) {
        WordMarks marks{};
        const std::size_t end = word * 64 + 64 < length ? word * 64 + 64 : length;
        for (std::size_t at = word * 64; at < end; ++at) {
            const char byte = bytes[at];
            ctrlZSeen = ctrlZSeen || byte == ctrlZ;
            const auto bit = [at](bool is) {
                return is ? std::uint64_t{1} << (at % 64) : std::uint64_t{0};
            };
            marks.rules |=
                bit(byte == '\0' || byte == ctrlZ || (byte == '\r') != (bytes[at + 1] == '\n'));
            marks.quotes |= bit(byte == '"');
            marks.opens |=
                bit(byte == ',' || byte == '\r' || byte == '\n' || byte == '\0' || byte == '"');
            marks.blanks |= bit(byte == ' ' || byte == '\t');
            marks.ends |= bit(byte == ',' || byte == '\r');
            marks.candidates |= bit(byte == shape.first && bytes[at + shape.lastAt] == shape.last);
        }
        keeping.keep(word, marks);
    }
    return keeping.finish(bytes, ctrlZSeen);
}

#if defined(BRAMWICK_SIMD_SCANS)

inline std::uint64_t bitsOf16(__m128i mask) {
    return static_cast<unsigned>(_mm_movemask_epi8(mask));
}

// Sixteen bytes: their marks, and their Ctrl-Zs added to `ctrlZs`.
inline WordMarks marks16(const char* at, const BlockEvents::Shape& shape, __m128i& ctrlZs) {
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
    const __m128i next = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at + 1));
    const __m128i lasts = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at + shape.lastAt));
    const auto is = [bytes](char wanted) { return _mm_cmpeq_epi8(bytes, _mm_set1_epi8(wanted)); };
    const __m128i z = is(ctrlZ);
    ctrlZs = _mm_or_si128(ctrlZs, z);
    const __m128i nuls = is('\0');
    const __m128i quotes = is('"');
    const __m128i crs = is('\r');
    const __m128i commas = is(',');
    const __m128i lone = _mm_xor_si128(crs, _mm_cmpeq_epi8(next, _mm_set1_epi8('\n')));
    const __m128i candidates =
        _mm_and_si128(is(shape.first), _mm_cmpeq_epi8(lasts, _mm_set1_epi8(shape.last)));
    return {bitsOf16(_mm_or_si128(_mm_or_si128(nuls, z), lone)),
            bitsOf16(quotes),
            bitsOf16(_mm_or_si128(_mm_or_si128(_mm_or_si128(commas, crs), is('\n')),
                                  _mm_or_si128(nuls, quotes))),
            bitsOf16(_mm_or_si128(is(' '), is('\t'))),
            bitsOf16(_mm_or_si128(crs, commas)),
            bitsOf16(candidates)};
}

BlockEvents::Found markSse2(const char* bytes, std::size_t length, std::uint64_t* rules,
                            std::uint64_t* ends, std::uint32_t* list,
                            const BlockEvents::Shape& marker) {
    const BlockEvents::Shape shape = marker;
    Keeping keeping(length, rules, ends, list);
    __m128i ctrlZs = _mm_setzero_si128();
    for (std::size_t word = 0; word <= length / 64; ++word) {
        WordMarks marks{};
        for (int part = 0; part < 4; ++part) {
            const WordMarks found = marks16(bytes + word * 64 + part * 16, shape, ctrlZs);
            const int shift = part * 16;
            marks.rules |= found.rules << shift;
            marks.quotes |= found.quotes << shift;
            marks.opens |= found.opens << shift;
            marks.blanks |= found.blanks << shift;
            marks.ends |= found.ends << shift;
            marks.candidates |= found.candidates << shift;
        }
        keeping.keep(word, marks);
    }
    // A Ctrl-Z read from the padding is none: the one-byte search decides.
    const bool ctrlZSeen =
        _mm_movemask_epi8(ctrlZs) != 0 && findByte(bytes, 0, length, ctrlZ) < length;
    return keeping.finish(bytes, ctrlZSeen);
}

// The same 32 bytes at a time.
__attribute__((target("avx2"))) inline std::uint64_t bitsOf32(__m256i mask) {
    return static_cast<std::uint32_t>(_mm256_movemask_epi8(mask));
}

__attribute__((target("avx2"))) inline __m256i is32(__m256i bytes, char wanted) {
    return _mm256_cmpeq_epi8(bytes, _mm256_set1_epi8(wanted));
}

__attribute__((target("avx2"))) inline WordMarks marks32(const char* at,
                                                         const BlockEvents::Shape& shape,
                                                         __m256i& ctrlZs) {
    const __m256i bytes = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at));
    const __m256i next = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at + 1));
    const __m256i lasts = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at + shape.lastAt));
    const __m256i z = is32(bytes, ctrlZ);
    ctrlZs = _mm256_or_si256(ctrlZs, z);
    const __m256i nuls = is32(bytes, '\0');
    const __m256i quotes = is32(bytes, '"');
    const __m256i crs = is32(bytes, '\r');
    const __m256i commas = is32(bytes, ',');
    const __m256i lone = _mm256_xor_si256(crs, is32(next, '\n'));
    const __m256i candidates = _mm256_and_si256(is32(bytes, shape.first), is32(lasts, shape.last));
    return {
        bitsOf32(_mm256_or_si256(_mm256_or_si256(nuls, z), lone)),
        bitsOf32(quotes),
        bitsOf32(_mm256_or_si256(_mm256_or_si256(_mm256_or_si256(commas, crs), is32(bytes, '\n')),
                                 _mm256_or_si256(nuls, quotes))),
        bitsOf32(_mm256_or_si256(is32(bytes, ' '), is32(bytes, '\t'))),
        bitsOf32(_mm256_or_si256(crs, commas)),
        bitsOf32(candidates)};
}

__attribute__((target("avx2"))) BlockEvents::Found markAvx2(const char* bytes, std::size_t length,
                                                            std::uint64_t* rules,
                                                            std::uint64_t* ends,
                                                            std::uint32_t* list,
                                                            const BlockEvents::Shape& marker) {
    const BlockEvents::Shape shape = marker;
    Keeping keeping(length, rules, ends, list);
    __m256i ctrlZs = _mm256_setzero_si256();
    for (std::size_t word = 0; word <= length / 64; ++word) {
        const WordMarks low = marks32(bytes + word * 64, shape, ctrlZs);
        const WordMarks high = marks32(bytes + word * 64 + 32, shape, ctrlZs);
        keeping.keep(word, {low.rules | high.rules << 32, low.quotes | high.quotes << 32,
                            low.opens | high.opens << 32, low.blanks | high.blanks << 32,
                            low.ends | high.ends << 32, low.candidates | high.candidates << 32});
    }
    const bool ctrlZSeen =
        _mm256_movemask_epi8(ctrlZs) != 0 && findByte(bytes, 0, length, ctrlZ) < length;
    return keeping.finish(bytes, ctrlZSeen);
}

// The same 64 bytes at a time, each compare into a mask of its own.
__attribute__((target("avx512bw"))) BlockEvents::Found markAvx512(
    const char* bytes, std::size_t length, std::uint64_t* rules, std::uint64_t* ends,
    std::uint32_t* list, const BlockEvents::Shape& marker) {
    const BlockEvents::Shape shape = marker;
    Keeping keeping(length, rules, ends, list);
    __mmask64 ctrlZs = 0;
    for (std::size_t word = 0; word <= length / 64; ++word) {
        const char* chunk = bytes + word * 64;
        const __m512i here = _mm512_loadu_si512(chunk);
        const __m512i next = _mm512_loadu_si512(chunk + 1);
        const __m512i lasts = _mm512_loadu_si512(chunk + shape.lastAt);
        const auto is = [](__m512i in, char wanted) __attribute__((target("avx512bw"))) {
            return _mm512_cmpeq_epi8_mask(in, _mm512_set1_epi8(wanted));
        };
        const __mmask64 z = is(here, ctrlZ);
        ctrlZs |= z;
        const __mmask64 crs = is(here, '\r');
        const __mmask64 commas = is(here, ',');
        const __mmask64 nuls = _mm512_testn_epi8_mask(here, here);
        const __mmask64 quotes = is(here, '"');
        keeping.keep(word,
                     {nuls | z | (crs ^ is(next, '\n')), quotes,
                      commas | crs | is(here, '\n') | nuls | quotes, is(here, ' ') | is(here, '\t'),
                      crs | commas, is(here, shape.first) & is(lasts, shape.last)});
    }
    const bool ctrlZSeen = ctrlZs != 0 && findByte(bytes, 0, length, ctrlZ) < length;
    return keeping.finish(bytes, ctrlZSeen);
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
