#pragma once
// The hash of a file name, the same for a part's tally and the whole's, so
// that a part's names fall in the whole's shards.

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <string_view>

namespace bramwick {

// A name of up to 16 bytes as two words, its bytes zero-padded to 16: with
// the length they tell such names apart exactly. (A longer name's words are
// its first sixteen bytes.)
struct NameWords {
    std::uint64_t head = 0;
    std::uint64_t tail = 0;
};

// The longest name that NameWords hold whole.
inline constexpr std::size_t wordsNameLength = 16;

namespace detail {

inline std::uint64_t load64(const char* bytes) {
    std::uint64_t word;
    std::memcpy(&word, bytes, sizeof word);
    return word;
}

// Sixteen bytes kept, then sixteen dropped: the mask of a name of n bytes
// begins 16 - n bytes in.
inline constexpr std::array<unsigned char, 2 * wordsNameLength> keptBytes = {
    0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};

// The same fold from four products of 32-bit halves, for a compiler with no
// 128-bit type (32-bit ARM): a name hashes alike everywhere.
inline constexpr std::uint64_t foldByHalves(std::uint64_t a, std::uint64_t b) {
    constexpr std::uint64_t half = 0xFFFFFFFF;
    const std::uint64_t lowLow = (a & half) * (b & half);
    const std::uint64_t lowHigh = (a & half) * (b >> 32);
    const std::uint64_t highLow = (a >> 32) * (b & half);
    const std::uint64_t highHigh = (a >> 32) * (b >> 32);
    const std::uint64_t middle = (lowLow >> 32) + (lowHigh & half) + (highLow & half);
    const std::uint64_t low = middle << 32 | (lowLow & half);
    const std::uint64_t high = highHigh + (lowHigh >> 32) + (highLow >> 32) + (middle >> 32);
    return low ^ high;
}

// The two halves of a full product, folded: every bit of either factor
// reaches the middle bits, and most reach all.
inline std::uint64_t fold(std::uint64_t a, std::uint64_t b) {
#ifdef __SIZEOF_INT128__
    __extension__ using Product = unsigned __int128;
    const Product product = static_cast<Product>(a) * b;
    return static_cast<std::uint64_t>(product) ^ static_cast<std::uint64_t>(product >> 64);
#else
    return foldByHalves(a, b);
#endif
}

inline constexpr std::uint64_t headKey = 0xA0761D6478BD642Full;
inline constexpr std::uint64_t tailKey = 0xE7037ED1A0B428DBull;
inline constexpr std::uint64_t lengthKey = 0x8EBC6AF09C88C6E3ull;

}  // namespace detail

// The words of a name that is followed by at least wordsNameLength readable
// bytes, as a scanned name is: two loads, no branch on its length.
inline NameWords paddedNameWords(std::string_view name) {
    const char* kept = reinterpret_cast<const char*>(detail::keptBytes.data()) +
                       (wordsNameLength - std::min(name.size(), wordsNameLength));
    return {detail::load64(name.data()) & detail::load64(kept),
            detail::load64(name.data() + 8) & detail::load64(kept + 8)};
}

// The same words of any name, read no further than its end.
inline NameWords nameWords(std::string_view name) {
    std::array<char, wordsNameLength> bytes{};
    std::copy_n(name.data(), std::min(name.size(), wordsNameLength), bytes.data());
    return {detail::load64(bytes.data()), detail::load64(bytes.data() + 8)};
}

// A name of up to 16 bytes is hashed by its words; a longer one whole,
// eight bytes at a time.
inline std::uint64_t nameHash(std::string_view name, const NameWords& words) {
    using namespace detail;
    const std::uint64_t length = name.size() * lengthKey;
    if (name.size() <= wordsNameLength) {
        return fold(words.head ^ headKey, words.tail ^ tailKey ^ length);
    }
    std::uint64_t hash = length;
    const char* bytes = name.data();
    std::size_t left = name.size();
    for (; left > 16; bytes += 16, left -= 16) {
        hash = fold(load64(bytes) ^ headKey, load64(bytes + 8) ^ tailKey ^ hash);
    }
    return fold(load64(bytes + left - 16) ^ headKey, load64(bytes + left - 8) ^ tailKey ^ hash);
}

inline std::uint64_t nameHash(std::string_view name) {
    return nameHash(name, nameWords(name));
}

// A name's words and hash, taken ahead of its lookup.
struct LookedName {
    NameWords words;
    std::uint64_t hash;
};

// Goes through `names` (each followed by 16 readable bytes) in order,
// calling count(i, looked) for each. Its words and hash were taken `Ahead`
// names before its turn, when ask(looked) asked for the memory that its
// lookup reads first, and then(looked) came `Then` names before it (half as
// many unless given), for the memory that that leads to: so that both are in
// the cache by then.
template <std::size_t Ahead, std::size_t Then = Ahead / 2, class Ask, class ThenAsk, class Count>
[[gnu::always_inline]] inline void lookAhead(std::span<const std::string_view> names, Ask&& ask,
                                             ThenAsk&& then, Count&& count) {
    static_assert(Then < Ahead);
    std::array<LookedName, Ahead> looked;
    const auto look = [&](std::size_t i) {
        const NameWords words = paddedNameWords(names[i]);
        looked[i % Ahead] = {words, nameHash(names[i], words)};
        ask(looked[i % Ahead]);
    };
    for (std::size_t i = 0; i < std::min(Ahead, names.size()); ++i) {
        look(i);
    }
    for (std::size_t i = 0; i < names.size(); ++i) {
        if (i + Then < names.size()) {
            then(looked[(i + Then) % Ahead]);
        }
        const LookedName name = looked[i % Ahead];
        if (i + Ahead < names.size()) {
            look(i + Ahead);
        }
        count(i, name);
    }
}

// The shards that a tally spreads its names over: the hash's top bits choose
// one, the lowest are left for the index.
inline constexpr int nameShardBits = 4;
inline constexpr std::size_t nameShardCount = std::size_t{1} << nameShardBits;

inline std::size_t nameShard(std::uint64_t hash) {
    return static_cast<std::size_t>(hash >> (64 - nameShardBits));
}

}  // namespace bramwick
