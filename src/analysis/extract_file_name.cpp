#include "analysis/extract_file_name.hpp"

#include <algorithm>
#include <bit>
#include <cstddef>

#include "textio/byte_scan.hpp"

#if defined(BRAMWICK_SIMD_SCANS)
#include <emmintrin.h>
#endif

namespace bramwick {

namespace {

// A download entry reads "Downloaded    D:\UP\GAME.ZIP at 08:13:02": the
// path stands between a head of 14 bytes and a tail of 12.
constexpr std::size_t headCut = 14;
constexpr std::size_t tailCut = 12;
// Bytes dropped from the end of a name that holds a closing parenthesis.
constexpr std::size_t bracketCut = 5;

#if defined(BRAMWICK_SIMD_SCANS)
// Bit i is set when byte i of the 16 at `bytes` is `wanted`.
unsigned bytesEqual(const char* bytes, char wanted) {
    const __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes));
    return static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(chunk, _mm_set1_epi8(wanted))));
}

// Only the bits of the positions from `from` on, in a mask of the 16 bytes at `at`.
unsigned fromPosition(unsigned mask, std::size_t at, std::size_t from) {
    return at < from ? mask & (~0u << (from - at)) : mask;
}
#endif

// The position just after the last backslash in field[from, to), or 0 when
// there is none. Sixteen bytes at a time, backwards, the first of them
// possibly before `from`: the name is short, the folders before it long.
std::size_t afterLastBackslash(std::string_view field, std::size_t from, std::size_t to) {
#if defined(BRAMWICK_SIMD_SCANS)
    for (; to > from && to >= 16; to -= 16) {
        const unsigned found =
            fromPosition(bytesEqual(field.data() + to - 16, '\\'), to - 16, from);
        if (found != 0) {
            return to - 16 + static_cast<std::size_t>(32 - std::countl_zero(found));
        }
    }
#endif
    for (; to > from; --to) {
        if (field[to - 1] == '\\') {
            return to;
        }
    }
    return 0;
}

// Whether field[from, to) holds a closing parenthesis; the 16 bytes before
// `to` are looked at together when there are that many.
bool holdsParenthesis(std::string_view field, std::size_t from, std::size_t to) {
#if defined(BRAMWICK_SIMD_SCANS)
    if (to >= 16 && to - from <= 16) {
        return fromPosition(bytesEqual(field.data() + to - 16, ')'), to - 16, from) != 0;
    }
#endif
    return std::find(field.begin() + from, field.begin() + to, ')') != field.begin() + to;
}

}  // namespace

// Every cut that cannot be made gives no name, so a field without any
// backslash needs no test of its own: what is searched holds none either.
std::optional<std::string_view> extractFileName(std::string_view field) {
    if (field.size() < headCut + tailCut + 2) {
        return std::nullopt;
    }
    const std::size_t end = field.size() - tailCut;
    // The last byte is never taken as the separator, so a path that ends in a
    // backslash names its last folder.
    const std::size_t start = afterLastBackslash(field, headCut, end - 1);
    if (start == 0) {
        return std::nullopt;
    }
    std::string_view name = field.substr(start, end - start);
    if (holdsParenthesis(field, start, end)) {
        if (name.size() < bracketCut) {
            return std::nullopt;
        }
        name.remove_suffix(bracketCut);
    }
    return name;
}

}  // namespace bramwick
