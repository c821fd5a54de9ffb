#pragma once
// The marks of a block's events for the log scan, one bit a byte, made in
// one pass over the block as wide as the processor allows, and the searches
// among the marks. The searches for single bytes are byte_scan.hpp.

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "textio/byte_scan.hpp"

namespace bramwick {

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

// The marks of positions [from, from + 56) at least: bit i for position
// from + i, the first set bit the first mark from `from` on unless none is
// set. One load where the words' bytes run in the order of their bits. From
// at most the block's length, or up to 63 past it where the words have one
// more than markWordsFor().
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

// How many places a candidate list for a block of `length` bytes has room
// for: every byte, the end after them, and the places that a listing of a
// word writes before it knows how many it holds.
inline constexpr std::size_t candidateRoomFor(std::size_t length) {
    return length + 4;
}

// The marks of a block for a scan that looks for a marker (of two bytes or
// more) before anything else. Its rules: the bytes that may change how
// fields are read (a double quote, a NUL, a Ctrl-Z, a CR without an LF after
// it, the byte before an LF without a CR before it, an LF that begins the
// block and a CR that ends it); every such place is marked, a few others may
// be too. Its ends: every comma and CR. And the list of its candidates: the
// places where the marker may begin (its first byte, with its last byte
// where it would end), in order, so that the scan goes from one to the next
// without a search. One pass over the block, 64 bytes at a time where the
// processor has AVX-512 (BW), 32 where it has AVX2 (asked once, when the
// pass is made), 16 with SSE2, one at a time elsewhere.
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

    // What a pass found besides its marks.
    struct Found {
        std::size_t candidates = 0;  // listed, before the end
        bool ctrlZ = false;          // a Ctrl-Z among the bytes
    };

    // Marks bytes[0, length), which are followed by scanPadding readable
    // bytes: its rules in `rules` and its commas and CRs in `ends` (each
    // markWordsFor(length) words), and lists its candidates in `candidates`
    // (candidateRoomFor(length) places), then `length`.
    Found mark(const char* bytes, std::size_t length, std::uint64_t* rules, std::uint64_t* ends,
               std::uint32_t* candidates) const {
        return mark_(bytes, length, rules, ends, candidates, shape_);
    }

    // The marker's bytes that the pass compares.
    struct Shape {
        char first;
        char last;
        std::size_t lastAt;
    };

    using Marking = Found (*)(const char*, std::size_t, std::uint64_t*, std::uint64_t*,
                              std::uint32_t*, const Shape&);

  private:
    Shape shape_;
    Width width_;
    Marking mark_;
};

}  // namespace bramwick
