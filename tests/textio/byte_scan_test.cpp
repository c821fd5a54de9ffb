// The byte searches against plain loops over the same bytes: random blocks
// of every length up to a few words, with runs long enough to cross the
// 16-byte and 64-byte steps, and stray stops in the padding.

#include "textio/byte_scan.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <random>
#include <string_view>
#include <vector>

namespace bramwick {
namespace {

std::vector<char> randomBlock(std::mt19937& random, std::size_t length) {
    constexpr std::string_view alphabet{" a,\r\n\0\"\tx", 9};
    std::vector<char> block(length + scanPadding);
    for (std::size_t at = 0; at < block.size();) {
        const char byte = alphabet[random() % alphabet.size()];
        // Mostly short runs, now and then one past two words.
        const std::size_t run = random() % 8 == 0 ? random() % 150 : 1 + random() % 4;
        for (std::size_t i = 0; i < run && at < block.size(); ++i) {
            block[at++] = byte;
        }
    }
    return block;
}

std::size_t firstOf(const std::vector<char>& block, std::size_t from, std::size_t to,
                    std::string_view bytes) {
    while (from < to && bytes.find(block[from]) == std::string_view::npos) {
        ++from;
    }
    return from;
}

std::size_t lastOf(const std::vector<char>& block, std::size_t from, std::size_t to, char byte) {
    for (std::size_t at = to; at > from; --at) {
        if (block[at - 1] == byte) {
            return at - 1;
        }
    }
    return to;
}

std::size_t firstCrLf(const std::vector<char>& block, std::size_t from, std::size_t to) {
    for (std::size_t at = from; at < to; ++at) {
        if (block[at] == '\n' && block[at - 1] == '\r') {
            return at;
        }
    }
    return to;
}

std::size_t firstNonSpace(const std::vector<char>& block, std::size_t from, std::size_t to) {
    while (from < to && block[from] == ' ') {
        ++from;
    }
    return from;
}

TEST(ByteScan, AgreesWithByteByByteSearches) {
    constexpr std::string_view unquoted{",\r\n\0", 4};
    constexpr std::string_view quoted{"\"\0", 2};
    std::mt19937 random(20261223);
    for (int round = 0; round < 400; ++round) {
        const std::size_t length = random() % 330;
        const std::vector<char> block = randomBlock(random, length);
        std::vector<std::uint64_t> words(stopWordsFor(length), ~std::uint64_t{0});
        markUnquotedStops(block.data(), length, words.data());
        for (std::size_t from = 0; from <= length; ++from) {
            SCOPED_TRACE(::testing::Message() << "block of " << length << ", from " << from);
            const std::size_t stop = firstOf(block, from, length, unquoted);
            ASSERT_EQ(nextMarkedStop(words.data(), from), stop);
            ASSERT_EQ(findStopByte(block.data(), from, length, StopSet::Unquoted), stop);
            ASSERT_EQ(findStopByte(block.data(), from, length, StopSet::Quoted),
                      firstOf(block, from, length, quoted));
            ASSERT_EQ(findNonSpace(block.data(), from, length), firstNonSpace(block, from, length));
            // Searches that end anywhere, not only at the block's end.
            const std::size_t to = from + random() % (length - from + 1);
            for (const char byte : {'\r', '\n', '"', ','}) {
                ASSERT_EQ(findByte(block.data(), from, to, byte),
                          firstOf(block, from, to, std::string_view(&byte, 1)))
                    << "to " << to;
                ASSERT_EQ(findLastByte(block.data(), from, to, byte), lastOf(block, from, to, byte))
                    << "to " << to;
            }
            const std::size_t after = std::max<std::size_t>(from, 1);
            ASSERT_EQ(findCrLf(block.data(), after, std::max(after, to)),
                      firstCrLf(block, after, std::max(after, to)))
                << "to " << to;
        }
    }
}

}  // namespace
}  // namespace bramwick
