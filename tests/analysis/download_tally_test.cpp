// Counting downloads per name, as the scan counts them (in a part's tally,
// added to the whole): exact names, order of first appearance, and the
// entries that the ranking reads.

#include "analysis/download_tally.hpp"
#include "analysis/name_hash.hpp"
#include "analysis/part_tally.hpp"
#include "run/failing_allocations.hpp"
#include "support/tally_of.hpp"
#include "textio/byte_scan.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <iterator>
#include <new>
#include <random>
#include <span>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

namespace bramwick {
namespace {

using Slots = testing::NameCounts;
using testing::entriesOf;
using testing::tallyOf;

// A build with no 128-bit product (32-bit ARM) folds by halves: its names
// must hash as everywhere else, carries between the halves included.
TEST(NameHash, TheFoldByHalvesIsTheFoldOfTheFullProduct) {
    const std::uint64_t edges[] = {0,
                                   1,
                                   0xFFFFFFFF,
                                   0x100000000,
                                   0xFFFFFFFFFFFFFFFF,
                                   0x8000000080000000,
                                   detail::headKey,
                                   detail::tailKey};
    for (const std::uint64_t a : edges) {
        for (const std::uint64_t b : edges) {
            EXPECT_EQ(detail::foldByHalves(a, b), detail::fold(a, b)) << a << " * " << b;
        }
    }
    std::mt19937_64 random(29);
    for (int i = 0; i < 10000; ++i) {
        const std::uint64_t a = random();
        const std::uint64_t b = random();
        ASSERT_EQ(detail::foldByHalves(a, b), detail::fold(a, b)) << a << " * " << b;
    }
}

TEST(RecordDownload, CountsExactNamesInOrderOfFirstAppearance) {
    struct Case {
        const char* what;
        std::vector<std::string> names;
        Slots slots;
    };
    const Case cases[] = {
        {"nothing recorded", {}, {}},
        {"a repeat raises the first slot", {"B", "A", "B"}, {{"B", 2}, {"A", 1}}},
        {"one name three times", {"X", "X", "X"}, {{"X", 3}}},
        {"letter case and a trailing space count",
         {"GAME.ZIP", "game.zip", "GAME.ZIP ", "GAME.ZIP"},
         {{"GAME.ZIP", 2}, {"game.zip", 1}, {"GAME.ZIP ", 1}}},
        {"the empty name is a name", {"A", "", "B", ""}, {{"A", 1}, {"", 2}, {"B", 1}}},
    };
    for (const Case& c : cases) {
        DownloadTally tally = tallyOf(c.names);
        EXPECT_EQ(entriesOf(tally), c.slots) << c.what;
    }
}

TEST(RecordDownload, KeepsEveryNameApartAsTheTallyGrows) {
    // Many thousands of names, with repeats interleaved, so that the index is
    // rebuilt many times while names are looked up.
    constexpr std::size_t names = 20000;
    std::vector<std::string> downloads;
    for (std::size_t i = 0; i < names; ++i) {
        downloads.push_back("FILE" + std::to_string(i) + ".ZIP");
        downloads.push_back("FILE" + std::to_string(i / 2) + ".ZIP");
    }
    const DownloadTally tally = tallyOf(downloads);
    ASSERT_EQ(tally.entryCount(), names);
    for (std::size_t i = 0; i < names; ++i) {
        const std::uint64_t expected = 1 + (i < names / 2 ? 2 : 0);
        ASSERT_EQ(tally.entry(i).fileName, "FILE" + std::to_string(i) + ".ZIP");
        ASSERT_EQ(tally.entry(i).count, expected) << i;
    }
}

TEST(RecordDownload, NamesThatDifferInOneByteAnywhereStayApart) {
    // Every length the index compares in its own way, and every byte of each.
    std::vector<std::string> names = {""};
    for (std::size_t length = 1; length <= 40; ++length) {
        const std::string plain(length, 'a');
        names.push_back(plain);
        for (std::size_t at = 0; at < length; ++at) {
            std::string changed = plain;
            changed[at] = 'b';
            names.push_back(changed);
        }
    }
    // One at a time, a block's names at once, as the scan counts them, and
    // a block's names straight into the whole: each followed by the padding
    // that the scan's names have.
    PartTally oneByOne;
    PartTally together;
    DownloadTally straight;
    std::vector<std::string> padded(names.size());
    std::vector<std::string_view> views(names.size());
    for (std::size_t i = 0; i < names.size(); ++i) {
        padded[i] = names[i] + std::string(fieldPadding, '\xFF');
        views[i] = std::string_view(padded[i].data(), names[i].size());
    }
    for (int pass = 0; pass < 2; ++pass) {
        for (const std::string& name : names) {
            oneByOne.recordDownload(name);
        }
        together.recordAll(views);
        straight.recordAll(views);
    }
    DownloadTally fromOneByOne;
    fromOneByOne.add(oneByOne);
    DownloadTally fromTogether;
    fromTogether.add(together);
    for (DownloadTally* tally : {&fromOneByOne, &fromTogether, &straight}) {
        tally->settleOrder();
        ASSERT_EQ(tally->entryCount(), names.size());
        for (std::size_t i = 0; i < names.size(); ++i) {
            ASSERT_EQ(tally->entry(i).fileName, names[i]);
            ASSERT_EQ(tally->entry(i).count, 2u) << "[" << names[i] << "]";
        }
    }
}

// A scan on one thread counts a part, adds it, and counts the rest straight
// into the whole from the part's next place on: the whole is then what one
// part of every download would have made, its index grown many times on the
// way, and so again once it is emptied.
TEST(DownloadTally, CountsStraightInAfterAPartAsOnePartWould) {
    std::vector<std::string> names;
    for (std::size_t i = 0; i < 30000; ++i) {
        // Long names among them, and repeats of names of either half.
        names.push_back((i % 7 == 0 ? "A-LONGER-NAME-" : "F") + std::to_string(i) + ".ZIP");
        names.push_back("F" + std::to_string(i % 11 == 0 ? 29999 - i : i / 3) + ".ZIP");
    }
    std::vector<std::string> padded(names.size());
    std::vector<std::string_view> views(names.size());
    for (std::size_t i = 0; i < names.size(); ++i) {
        padded[i] = names[i] + std::string(fieldPadding, '\0');
        views[i] = std::string_view(padded[i].data(), names[i].size());
    }
    DownloadTally expected = tallyOf(names);
    const std::span<const std::string_view> all(views);
    const std::size_t partly = names.size() / 3;
    DownloadTally tally;
    for (int round = 0; round < 2; ++round) {
        tally.clear();
        PartTally part;
        part.recordAll(all.first(partly));
        tally.add(part);
        tally.setNextPlace(part.downloadCount());
        // In blocks, as the scan hands them on.
        for (std::size_t from = partly; from < all.size(); from += 600) {
            tally.recordAll(all.subspan(from, std::min<std::size_t>(600, all.size() - from)));
        }
        ASSERT_EQ(entriesOf(tally), entriesOf(expected)) << "round " << round;
    }
}

// A part hands out views of its names that the whole reads while the part
// goes on growing: each must stay where it was until the part is emptied,
// however it is kept (in its entry, among other long names, in a block of
// its own), and a part emptied keeps its memory for names of other lengths.
TEST(RecordDownload, ANameStaysWhereItWasShownUntilTheTallyIsEmptied) {
    const std::size_t lengths[] = {4, 12, 13, 16, 17, 40, 20000};
    std::vector<std::string> names;
    for (std::size_t i = 0; i < 2800; ++i) {
        std::string name(lengths[i % std::size(lengths)], '.');
        const std::string number = std::to_string(i);
        name.replace(0, number.size(), number);
        names.push_back(name);
    }
    PartTally part;
    const std::size_t shown = names.size() / 4;
    std::vector<std::string_view> views;
    for (std::size_t i = 0; i < names.size(); ++i) {
        part.recordDownload(names[i]);
        if (i < shown) {
            views.push_back(part.fileName(i));
        }
    }
    for (std::size_t i = 0; i < shown; ++i) {
        ASSERT_EQ(part.fileName(i).data(), views[i].data()) << names[i].size() << " bytes";
        ASSERT_EQ(views[i], names[i]);
    }
    for (int round = 0; round < 2; ++round) {
        part.clear();
        for (std::size_t i = names.size(); i-- > 0;) {
            part.recordDownloads(names[i], 1 + i % 3);
        }
        ASSERT_EQ(part.entryCount(), names.size());
        for (std::size_t i = 0; i < names.size(); ++i) {
            const std::string& name = names[names.size() - 1 - i];
            ASSERT_EQ(part.fileName(i), name) << "round " << round;
            ASSERT_EQ(part.hash(i), nameHash(name));
            ASSERT_EQ(part.count(i), 1 + (names.size() - 1 - i) % 3);
        }
    }
}

// A tally used again for another part of the log, and one part's counts
// added to another's.
TEST(DownloadTally, CountsAfreshAfterClearAndTakesCountsAtOnce) {
    std::vector<std::string> names;
    names.reserve(300);
    for (int i = 0; i < 300; ++i) {  // enough to grow the index
        names.push_back("NAME" + std::to_string(i % 150) + ".ZIP");
    }
    DownloadTally tally = tallyOf(names);
    tally.clear();
    EXPECT_EQ(tally.entryCount(), 0u);
    PartTally part;
    for (const std::string& name : names) {
        part.recordDownload(name);
    }
    part.clear();
    part.recordDownload("NAME7.ZIP");
    part.recordDownloads("B.ZIP", 5);
    part.recordDownloads("NAME7.ZIP", 3);
    part.recordDownload("NAME149.ZIP");
    part.setNextPlace(tally.nextPlace());
    tally.add(part);
    tally.settleOrder();
    EXPECT_EQ(entriesOf(tally), (Slots{{"NAME7.ZIP", 4}, {"B.ZIP", 5}, {"NAME149.ZIP", 1}}));
}

// The log's pieces counted apart, several of them into one part in any
// order (as a worker counts the pieces it takes), and the parts added a
// shard at a time in any order, give what counting the whole log at once
// gives.
TEST(DownloadTally, PartsAddedInAnyOrderKeepTheOrderOfFirstAppearance) {
    std::mt19937 random(2026);
    for (int round = 0; round < 20; ++round) {
        std::vector<std::string> names;
        const std::size_t count = 1 + random() % 3000;
        for (std::size_t i = 0; i < count; ++i) {
            // Few names or many, short ones and some past 16 bytes.
            const std::size_t pool = round % 2 == 0 ? 40 : 5000;
            const std::size_t name = random() % pool;
            names.push_back(name % 7 == 0 ? "A-LONGER-NAME-" + std::to_string(name) + ".ZIP"
                                          : "N" + std::to_string(name));
        }
        DownloadTally whole = tallyOf(names);

        // Pieces of the names, each given to one of a few parts, which count
        // theirs from the last to the first, each at its places.
        std::vector<std::pair<std::size_t, std::size_t>> pieces;
        for (std::size_t i = 0; i < names.size();) {
            const std::size_t end = std::min(names.size(), i + 1 + random() % 400);
            pieces.emplace_back(i, end);
            i = end;
        }
        std::vector<PartTally> parts(1 + random() % 4);
        std::vector<std::size_t> owners(pieces.size());
        for (std::size_t& owner : owners) {
            owner = random() % parts.size();
        }
        for (std::size_t piece = pieces.size(); piece-- > 0;) {
            PartTally& part = parts[owners[piece]];
            part.setNextPlace(pieces[piece].first);
            for (std::size_t i = pieces[piece].first; i < pieces[piece].second; ++i) {
                part.recordDownload(names[i]);
            }
        }
        std::vector<std::pair<std::size_t, std::size_t>> adds;
        for (std::size_t shard = 0; shard < DownloadTally::shardCount; ++shard) {
            for (std::size_t part = 0; part < parts.size(); ++part) {
                adds.emplace_back(shard, part);
            }
        }
        std::shuffle(adds.begin(), adds.end(), random);
        DownloadTally added;
        for (const auto& [shard, part] : adds) {
            added.addShard(parts[part], shard);
        }
        added.settleOrder();
        ASSERT_EQ(entriesOf(added), entriesOf(whole)) << "round " << round;
        // And it goes on counting after them.
        testing::addDownloads(added, std::vector<std::string>{"NEW.ZIP", names.back()});
        ASSERT_EQ(added.entry(added.entryCount() - 1).fileName, "NEW.ZIP");
    }
}

// Pieces of a few names taken in turn by `threads` threads, each adding its
// part after every other piece and at its end: many small parts, so that the
// threads meet often. All begin at the same shard, or each at its own.
void addOnThreads(const std::vector<std::string>& names, std::size_t threads, bool sameShard,
                  DownloadTally& added) {
    constexpr std::size_t pieceSize = 16;
    std::atomic<std::size_t> ready = 0;
    const auto count = [&](std::size_t thread) {
        PartTally part;
        ++ready;
        while (ready < threads) {
        }
        std::size_t counted = 0;
        for (std::size_t start = thread * pieceSize; start < names.size();
             start += threads * pieceSize) {
            part.setNextPlace(start);
            for (std::size_t i = start; i < std::min(names.size(), start + pieceSize); ++i) {
                part.recordDownload(names[i]);
            }
            if (++counted % 2 == 0) {
                added.addConcurrently(part, sameShard ? 0 : thread);
                part.clear();
            }
        }
        added.addConcurrently(part, 0);
    };
    std::vector<std::thread> running;
    for (std::size_t thread = 0; thread < threads; ++thread) {
        running.emplace_back(count, thread);
    }
    for (std::thread& thread : running) {
        thread.join();
    }
}

// Threads that add their parts at once hand their entries on to one another
// where they meet and lose none: the whole comes out as counting the log on
// one thread gives it.
TEST(DownloadTally, PartsAddedOnManyThreadsAtOnceLoseNothing) {
    std::mt19937 random(2027);
    for (int round = 0; round < 6; ++round) {
        std::vector<std::string> names;
        const std::size_t pool = round % 2 == 0 ? 300 : 20000;
        for (std::size_t i = 0; i < 60000; ++i) {
            const std::size_t name = random() % pool;
            names.push_back(name % 5 == 0 ? "A-LONGER-NAME-" + std::to_string(name) + ".ZIP"
                                          : "N" + std::to_string(name));
        }
        DownloadTally whole = tallyOf(names);
        DownloadTally added;
        addOnThreads(names, 8, round % 3 != 0, added);
        added.settleOrder();
        ASSERT_EQ(entriesOf(added), entriesOf(whole)) << "round " << round;
    }
}

// A part's index that cannot grow (no memory for a large block, under an
// address-space limit) refuses the new name that would need it and keeps
// the rest: a scan goes on with it from piece to piece until it ends, and it
// never fills up, which would leave a lookup no empty bucket to stop at.
TEST(RecordDownload, APartWhoseIndexCannotGrowRefusesNewNamesAndNeverFillsUp) {
    if (!testing::FailingAllocations::injected()) {
        GTEST_SKIP() << "the sanitizer's operator new is the program's";
    }
    PartTally part;
    std::size_t refused = 0;
    {
        const testing::FailingAllocations largeBlocksFail(0, 64 * 1024);
        for (int i = 0; i < 20000; ++i) {
            try {
                part.recordDownload("N" + std::to_string(i) + ".ZIP");
            } catch (const std::bad_alloc&) {
                ++refused;
            }
            // A name already counted needs no memory.
            part.recordDownload("N0.ZIP");
        }
    }
    EXPECT_GT(refused, 0u);
    EXPECT_EQ(part.entryCount() + refused, 20000u);
    EXPECT_EQ(part.downloadCount(), 40000u - refused);
    EXPECT_EQ(part.fileName(0), "N0.ZIP");
    EXPECT_EQ(part.count(0), 20001u);
    part.recordDownload("N1.ZIP");
    EXPECT_EQ(part.count(1), 2u);
}

// A part reserved for its names has its whole index from the first name
// on: it asks for no larger block for the others, which a heap full of the
// whole tally might not have.
TEST(RecordDownload, APartReservedForItsNamesNeedsNoLargeBlockForThem) {
    if (!testing::FailingAllocations::injected()) {
        GTEST_SKIP() << "the sanitizer's operator new is the program's";
    }
    PartTally part;
    part.reserve(3000);
    part.recordDownload("N0.ZIP");
    {
        const testing::FailingAllocations largeBlocksFail(0, 64 * 1024);
        for (int i = 1; i < 3000; ++i) {
            part.recordDownload("N" + std::to_string(i) + ".ZIP");
        }
    }
    EXPECT_EQ(part.entryCount(), 3000u);
    EXPECT_EQ(part.fileName(2999), "N2999.ZIP");
}

}  // namespace
}  // namespace bramwick
