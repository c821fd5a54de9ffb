// The ranking must leave ties exactly where the pass-by-pass exchanges leave
// them; the passes themselves are kept here as the reference.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <limits>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "analysis/ranking_order.hpp"
#include "support/tally_of.hpp"

namespace bramwick {
namespace {

using Slots = std::vector<std::pair<std::string, std::uint64_t>>;

// For i = 1..n, for j = 1..i: exchange entries i and j when i counts more.
Slots rankedByPasses(Slots slots) {
    for (std::size_t i = 0; i < slots.size(); ++i) {
        for (std::size_t j = 0; j <= i; ++j) {
            if (slots[i].second > slots[j].second) {
                std::swap(slots[i], slots[j]);
            }
        }
    }
    return slots;
}

// The whole ranking, or its first `places` as the bulletins take them;
// `found` has the shards looked through first, as the scan's threads do,
// some of them for other places (which the ranking must not take).
Slots ranked(const Slots& slots, std::size_t places = std::numeric_limits<std::size_t>::max(),
             bool found = false) {
    DownloadTally tally = testing::tallyOf(slots);
    for (std::size_t shard = 0; found && shard < DownloadTally::shardCount; ++shard) {
        tally.findReaching(shard, shard % 3 == 0 ? places / 2 : places);
    }
    Slots result;
    if (places == std::numeric_limits<std::size_t>::max()) {
        for (const std::size_t index : rankByCount(tally)) {
            result.emplace_back(tally.entry(index).fileName, tally.entry(index).count);
        }
    } else {
        for (const TallyEntry& entry : rankTop(tally, places)) {
            result.emplace_back(entry.fileName, entry.count);
        }
    }
    return result;
}

TEST(RankByCount, LeavesTiesWhereThePassesLeaveThem) {
    struct Case {
        Slots before;
        Slots after;
    };
    const Case cases[] = {
        {{}, {}},
        {{{"A", 4}}, {{"A", 4}}},
        {{{"B", 2}, {"A", 1}}, {{"B", 2}, {"A", 1}}},
        {{{"A", 1}, {"B", 1}, {"C", 1}}, {{"A", 1}, {"B", 1}, {"C", 1}}},
        {{{"A", 1}, {"B", 2}}, {{"B", 2}, {"A", 1}}},
        {{{"A", 1}, {"B", 1}, {"C", 2}}, {{"C", 2}, {"B", 1}, {"A", 1}}},
        {{{"A", 2}, {"B", 1}, {"C", 1}, {"D", 3}}, {{"D", 3}, {"A", 2}, {"C", 1}, {"B", 1}}},
        {{{"A", 1}, {"B", 1}, {"C", 1}, {"D", 2}}, {{"D", 2}, {"B", 1}, {"C", 1}, {"A", 1}}},
        {{{"A", 1}, {"B", 1}, {"C", 1}, {"D", 2}, {"E", 2}},
         {{"D", 2}, {"E", 2}, {"C", 1}, {"A", 1}, {"B", 1}}},
        {{{"A", 3}, {"B", 1}, {"C", 2}, {"D", 2}, {"E", 3}},
         {{"A", 3}, {"E", 3}, {"D", 2}, {"C", 2}, {"B", 1}}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(rankedByPasses(c.before), c.after) << "reference";
        EXPECT_EQ(ranked(c.before), c.after);
    }
}

TEST(RankByCount, AgreesWithThePassesOnRandomTallies) {
    struct Shape {
        std::size_t maxSize;
        std::uint64_t maxCount;
    };
    // Narrow count ranges make long runs of ties; the wide one makes few.
    const Shape shapes[] = {{12, 1},   {12, 2},   {40, 3},    {300, 2},   {1000, 4},
                            {3000, 3}, {3000, 8}, {2000, 60}, {1500, 300}};
    for (const Shape& shape : shapes) {
        for (unsigned seed = 1; seed <= 6; ++seed) {
            std::mt19937_64 random(seed * 7919 + shape.maxSize + shape.maxCount);
            const std::size_t size =
                std::uniform_int_distribution<std::size_t>(0, shape.maxSize)(random);
            std::uniform_int_distribution<std::uint64_t> count(1, shape.maxCount);
            Slots slots;
            for (std::size_t i = 0; i < size; ++i) {
                slots.emplace_back("N" + std::to_string(i), count(random));
            }
            const Slots expected = rankedByPasses(slots);
            ASSERT_EQ(ranked(slots), expected)
                << "size " << size << ", counts 1.." << shape.maxCount << ", seed " << seed;
            // The first places alone, as the bulletins take them.
            for (const std::size_t places :
                 {std::size_t{0}, std::size_t{1}, std::size_t{10}, size / 2}) {
                const Slots first(expected.begin(),
                                  expected.begin() + static_cast<std::ptrdiff_t>(
                                                         std::min(places, expected.size())));
                for (const bool found : {false, true}) {
                    ASSERT_EQ(ranked(slots, places, found), first)
                        << "the first " << places << " of " << size << ", counts 1.."
                        << shape.maxCount << ", seed " << seed << (found ? ", shards found" : "");
                }
            }
        }
    }
}

// What the threads found in the shards holds for the places they found it
// for, until a shard is added to.
TEST(RankByCount, ShardsFoundForOtherPlacesOrAddedToAreLookedThroughAgain) {
    // 200 names, name i counted i + 1 times: each shard's highest are its own.
    Slots slots;
    for (std::uint64_t i = 0; i < 200; ++i) {
        slots.emplace_back("N" + std::to_string(i), i + 1);
    }
    DownloadTally tally = testing::tallyOf(slots);
    const auto top = [&tally](std::size_t places) {
        Slots result;
        for (const TallyEntry& entry : rankTop(tally, places)) {
            result.emplace_back(entry.fileName, entry.count);
        }
        return result;
    };
    for (std::size_t shard = 0; shard < DownloadTally::shardCount; ++shard) {
        tally.findReaching(shard, 1);
    }
    Slots highest;
    for (std::uint64_t i = 199; i >= 190; --i) {
        highest.emplace_back("N" + std::to_string(i), i + 1);
    }
    EXPECT_EQ(top(10), highest);
    EXPECT_EQ(top(1), Slots(highest.begin(), highest.begin() + 1));
    testing::addDownloads(tally, Slots{{"N0", 500}, {"NEW", 1}});
    EXPECT_EQ(top(1), (Slots{{"N0", 501}}));
}

// The ranking is read off the tally: the tally keeps its order of first
// appearance and goes on counting where it was.
TEST(RankByCount, ChangesNothingInTheTally) {
    const Slots slots{{"A", 1}, {"B", 2}, {"C", 2}};
    DownloadTally tally = testing::tallyOf(slots);
    EXPECT_EQ(rankByCount(tally), (std::vector<std::size_t>{1, 2, 0}));
    EXPECT_EQ(testing::entriesOf(tally), slots);
    testing::addDownloads(tally, std::vector<std::string>{"A", "D"});
    EXPECT_EQ(testing::entriesOf(tally), (Slots{{"A", 2}, {"B", 2}, {"C", 2}, {"D", 1}}));
}

}  // namespace
}  // namespace bramwick
