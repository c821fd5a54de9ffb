// The byte searches and the block events against plain loops over the same
// bytes: random blocks of every length up to a few words, with runs long
// enough to cross the 16-byte and 64-byte steps, and stray stops in the padding.

#include "textio/byte_scan.hpp"
#include "textio/block_events.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <random>
#include <string_view>
#include <vector>

#include "support/scan_widths.hpp"

namespace bramwick {
namespace {

std::vector<char> randomBlock(std::mt19937& random, std::size_t length) {
    constexpr std::string_view alphabet{" a,\r\n\0\"\txDd\x1a", 12};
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

std::size_t lastOf(const std::vector<char>& block, std::size_t from, std::size_t to,
                   std::string_view bytes) {
    for (std::size_t at = to; at > from; --at) {
        if (bytes.find(block[at - 1]) != std::string_view::npos) {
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

// Whether the double quote at `at` may open a quoted field or begin a value:
// after a byte that ends a field or is dropped, or a double quote, or after
// a blank that follows one of those or a blank; the block's start counts as
// all of them.
bool mayOpen(const std::vector<char>& block, std::size_t at) {
    constexpr std::string_view opens{",\r\n\0\"", 5};
    constexpr std::string_view blanks = " \t";
    const auto is = [&block](std::size_t back, std::size_t at, std::string_view bytes) {
        return at < back || bytes.find(block[at - back]) != std::string_view::npos;
    };
    return is(1, at, opens) || (is(1, at, blanks) && (is(2, at, opens) || is(2, at, blanks)));
}

// The first rule from `from` on, as BlockEvents marks them, or `length`:
// bytes that change how fields are read, and the edges.
std::size_t firstRule(const std::vector<char>& block, std::size_t from, std::size_t length) {
    for (std::size_t at = from; at < length; ++at) {
        const char byte = block[at];
        if ((byte == '"' && mayOpen(block, at)) || byte == '\0' || byte == '\x1a' ||
            (byte == '\r') != (block[at + 1] == '\n') || (at == 0 && byte == '\n') ||
            (at + 1 == length && byte == '\r')) {
            return at;
        }
    }
    return length;
}

// The candidates of BlockEvents("Dxd"), then `length`: a D with a d two bytes
// on (the marker's first and last bytes), read into the padding too.
std::vector<std::uint32_t> candidatesOf(const std::vector<char>& block, std::size_t length) {
    std::vector<std::uint32_t> candidates;
    for (std::size_t at = 0; at < length; ++at) {
        if (block[at] == 'D' && block[at + 2] == 'd') {
            candidates.push_back(static_cast<std::uint32_t>(at));
        }
    }
    candidates.push_back(static_cast<std::uint32_t>(length));
    return candidates;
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
    const BlockEvents events("Dxd");
    std::mt19937 random(20261223);
    for (int round = 0; round < 400; ++round) {
        const std::size_t length = random() % 330;
        const std::vector<char> block = randomBlock(random, length);
        std::vector<std::uint64_t> rules(markWordsFor(length), ~std::uint64_t{0});
        std::vector<std::uint64_t> ends(markWordsFor(length), ~std::uint64_t{0});
        std::vector<std::uint32_t> listed(candidateRoomFor(length));
        const BlockEvents::Found found =
            events.mark(block.data(), length, rules.data(), ends.data(), listed.data());
        ASSERT_EQ(found.ctrlZ, firstOf(block, 0, length, "\x1a") < length) << "block of " << length;
        listed.resize(found.candidates + 1);
        ASSERT_EQ(listed, candidatesOf(block, length)) << "block of " << length;
        for (std::size_t from = 0; from <= length; ++from) {
            SCOPED_TRACE(::testing::Message() << "block of " << length << ", from " << from);
            ASSERT_EQ(nextMark(rules.data(), from), firstRule(block, from, length));
            ASSERT_EQ(nextMark(ends.data(), from), firstOf(block, from, length, ",\r"));
            ASSERT_EQ(findStopByte(block.data(), from, length, StopSet::Unquoted),
                      firstOf(block, from, length, unquoted));
            ASSERT_EQ(findStopByte(block.data(), from, length, StopSet::Quoted),
                      firstOf(block, from, length, quoted));
            ASSERT_EQ(findNonSpace(block.data(), from, length), firstNonSpace(block, from, length));
            // Searches that end anywhere, not only at the block's end.
            const std::size_t to = from + random() % (length - from + 1);
            for (const char byte : {'\r', '\n', '"', ','}) {
                ASSERT_EQ(findByte(block.data(), from, to, byte),
                          firstOf(block, from, to, std::string_view(&byte, 1)))
                    << "to " << to;
                ASSERT_EQ(findLastByte(block.data(), from, to, byte),
                          lastOf(block, from, to, std::string_view(&byte, 1)))
                    << "to " << to;
            }
            ASSERT_EQ(lastMark(ends.data(), from, to), lastOf(block, from, to, ",\r"))
                << "to " << to;
            const std::size_t after = std::max<std::size_t>(from, 1);
            ASSERT_EQ(findCrLf(block.data(), after, std::max(after, to)),
                      firstCrLf(block, after, std::max(after, to)))
                << "to " << to;
        }
    }
}

// Every pass that this build and processor have marks the same rules and
// ends, bit for bit, and lists the same candidates, as the pass of one byte
// at a time.
TEST(BlockEvents, EveryWidthMarksWhatTheOneByteWidthMarks) {
    using Width = BlockEvents::Width;
    const BlockEvents oneByOne("Downloaded", Width::One);
    std::mt19937 random(1993);
    for (const Width width : {Width::Sse2, Width::Avx2, Width::Avx512}) {
        if (!BlockEvents::has(width)) {
            continue;
        }
        const BlockEvents events("Downloaded", width);
        for (int round = 0; round < 400; ++round) {
            const std::size_t length = random() % 700;
            const std::vector<char> block = randomBlock(random, length);
            const std::size_t words = markWordsFor(length);
            std::vector<std::uint64_t> expected(2 * words, ~std::uint64_t{0});
            std::vector<std::uint64_t> marked(2 * words, 0);
            std::vector<std::uint32_t> expectedList(candidateRoomFor(length));
            std::vector<std::uint32_t> listed(candidateRoomFor(length));
            const BlockEvents::Found one =
                oneByOne.mark(block.data(), length, expected.data(), expected.data() + words,
                              expectedList.data());
            const BlockEvents::Found found = events.mark(block.data(), length, marked.data(),
                                                         marked.data() + words, listed.data());
            const auto trace = ::testing::Message()
                               << "width " << static_cast<int>(width) << ", block of " << length;
            ASSERT_EQ(found.ctrlZ, one.ctrlZ) << trace;
            ASSERT_EQ(marked, expected) << trace;
            ASSERT_EQ(found.candidates, one.candidates) << trace;
            listed.resize(found.candidates + 1);
            expectedList.resize(one.candidates + 1);
            ASSERT_EQ(listed, expectedList) << trace;
        }
    }
}

// The width taken for a cap, whatever the processor has: the widest one it
// has that is not wider than the cap.
TEST(BlockEvents, TakesTheWidestWidthThereUpToTheCap) {
    using enum BlockEvents::Width;
    struct Case {
        std::vector<BlockEvents::Width> there;  // besides One
        BlockEvents::Width cap;
        BlockEvents::Width taken;
    };
    const Case cases[] = {
        {{Sse2, Avx2, Avx512}, Avx512, Avx512},
        {{Sse2, Avx2, Avx512}, Avx2, Avx2},
        {{Sse2, Avx2, Avx512}, Sse2, Sse2},
        {{Sse2, Avx2, Avx512}, One, One},
        {{Sse2, Avx2}, Avx512, Avx2},
        {{Sse2}, Avx512, Sse2},
        {{Sse2}, Avx2, Sse2},
        {{Sse2, Avx512}, Avx2, Sse2},  // none skipped upwards
        {{}, Avx512, One},             // a build of one byte at a time
        {{}, Sse2, One},
    };
    for (const Case& c : cases) {
        const auto there = [&c](BlockEvents::Width width) {
            return std::find(c.there.begin(), c.there.end(), width) != c.there.end();
        };
        EXPECT_EQ(BlockEvents::widestOf(there, c.cap), c.taken)
            << ::testing::PrintToString(c.there) << " up to " << ::testing::PrintToString(c.cap);
    }
}

// On this processor: the pass made for each cap is one it has, not wider than
// the cap, and no wider one up to the cap is there.
TEST(BlockEvents, TakesNoWidthWiderThanTheCapOrTheProcessor) {
    for (const testing::ScanWidth& cap : testing::scanWidths) {
        const BlockEvents::Width taken = BlockEvents("Downloaded", cap.width).width();
        EXPECT_TRUE(BlockEvents::has(taken)) << "up to " << cap;
        EXPECT_LE(taken, cap.width) << "up to " << cap;
        for (const testing::ScanWidth& wider : testing::scanWidths) {
            if (wider.width > taken && wider.width <= cap.width) {
                EXPECT_FALSE(BlockEvents::has(wider.width)) << "up to " << cap << ": " << wider;
            }
        }
    }
}

}  // namespace
}  // namespace bramwick
