#pragma once
// The hash of a file name, the same for a part's tally and the whole's, so
// that a part's names fall in the whole's shards.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

namespace bramwick {

// A name's bytes as two words, with overlapping loads where it has 4 to 16:
// with the length they tell names of up to 16 bytes apart exactly. A longer
// name's words are its first and last eight bytes.
struct NameWords {
    std::uint64_t head = 0;
    std::uint64_t tail = 0;
    std::uint32_t length = 0;
};

namespace detail {

inline std::uint64_t load64(const char* bytes) {
    std::uint64_t word;
    std::memcpy(&word, bytes, sizeof word);
    return word;
}

inline std::uint64_t load32(const char* bytes) {
    std::uint32_t word;
    std::memcpy(&word, bytes, sizeof word);
    return word;
}

inline std::uint64_t mixIn(std::uint64_t hash, std::uint64_t word) {
    hash = (hash ^ word) * 0xBF58476D1CE4E5B9ull;
    return hash ^ (hash >> 31);
}

}  // namespace detail

inline NameWords nameWords(std::string_view name) {
    const char* bytes = name.data();
    const std::size_t length = name.size();
    NameWords words;
    words.length = static_cast<std::uint32_t>(length);
    if (length >= 8) {
        words.head = detail::load64(bytes);
        words.tail = detail::load64(bytes + length - 8);
    } else if (length >= 4) {
        words.head = detail::load32(bytes) | detail::load32(bytes + length - 4) << 32;
    } else if (length > 0) {
        const auto byte = [bytes](std::size_t at) {
            return static_cast<std::uint64_t>(static_cast<unsigned char>(bytes[at]));
        };
        words.head = byte(0) | byte(length / 2) << 8 | byte(length - 1) << 16;
    }
    return words;
}

// A name longer than 16 bytes is hashed whole, eight bytes at a time.
inline std::uint64_t nameHash(std::string_view name, const NameWords& words) {
    std::uint64_t hash = detail::mixIn(0x9E3779B97F4A7C15ull, name.size());
    if (name.size() > 16) {
        const char* bytes = name.data();
        std::size_t length = name.size();
        for (; length > 8; bytes += 8, length -= 8) {
            hash = detail::mixIn(hash, detail::load64(bytes));
        }
        return detail::mixIn(hash, detail::load64(bytes + length - 8));
    }
    hash = detail::mixIn(detail::mixIn(hash, words.head), words.tail);
    return hash ^ (hash >> 29);
}

inline std::uint64_t nameHash(std::string_view name) {
    return nameHash(name, nameWords(name));
}

// The shards that a tally spreads its names over: the hash's top bits choose
// one, the lowest are left for the index.
inline constexpr int nameShardBits = 4;
inline constexpr std::size_t nameShardCount = std::size_t{1} << nameShardBits;

inline std::size_t nameShard(std::uint64_t hash) {
    return static_cast<std::size_t>(hash >> (64 - nameShardBits));
}

}  // namespace bramwick
