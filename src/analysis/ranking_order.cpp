#include "analysis/ranking_order.hpp"

#include <algorithm>
#include <bit>
#include <functional>
#include <unordered_set>
#include <utility>

// Pass i leaves entries 1..i in order and puts entry i right behind every
// earlier entry with an equal or higher count. Among the lower counts, the
// first entry of each run of equal counts moves to the end of its run. So the
// entries of one count form a queue: an entry of that count joins at the back,
// and every entry with a higher count that comes later turns the queue once
// (front to back). The ranked list is the groups by count, highest first, each
// in the order its queue ends in.
//
// A queue's end order follows from its last member backwards: the member that
// joined as the s-th stood at position s - 1 and was turned g times since, so
// it ends at (s - 1 - g) mod s among the s places; the members before it take
// the remaining places in circular order starting right after its place.

namespace bramwick {

namespace {

// Marks over positions 0..size-1 (a Fenwick tree): counts marks before a
// position and finds the mark of a given rank, both in O(log size).
class MarkTree {
  public:
    void reset(std::size_t size, bool allMarked) {
        tree_.assign(size + 1, 0);
        if (allMarked) {
            for (std::size_t i = 1; i <= size; ++i) {
                tree_[i] = static_cast<std::uint32_t>(i & (~i + 1));
            }
        }
        topStep_ = size == 0 ? 0 : std::bit_floor(size);
    }

    void mark(std::size_t position) {
        for (std::size_t i = position + 1; i < tree_.size(); i += i & (~i + 1)) {
            ++tree_[i];
        }
    }

    void unmark(std::size_t position) {
        for (std::size_t i = position + 1; i < tree_.size(); i += i & (~i + 1)) {
            --tree_[i];
        }
    }

    std::size_t marksBefore(std::size_t position) const {
        std::size_t sum = 0;
        for (std::size_t i = position; i > 0; i -= i & (~i + 1)) {
            sum += tree_[i];
        }
        return sum;
    }

    // The position of the mark with `rank` marks before it.
    std::size_t markOfRank(std::size_t rank) const {
        std::size_t position = 0;
        for (std::size_t step = topStep_; step > 0; step >>= 1) {
            if (position + step < tree_.size() && tree_[position + step] <= rank) {
                position += step;
                rank -= tree_[position];
            }
        }
        return position;
    }

  private:
    std::vector<std::uint32_t> tree_;  // a group holds fewer than 2^32 entries
    std::size_t topStep_ = 0;
};

}  // namespace

std::vector<std::size_t> rankingOrder(std::vector<std::uint64_t> counts) {
    // A listing ranks every name: the lists below take 4 bytes a name each,
    // and each is given back once the next no longer needs it, the counts
    // first (a tally holds fewer than 2^32 entries).
    using Index = std::uint32_t;
    const std::size_t n = counts.size();

    // Level 0 is the highest count. The different counts are few (k of them
    // take at least k(k+1)/2 downloads), so they are found in a set.
    std::vector<Index> level(n);
    std::size_t levelCount = 0;
    {
        const std::unordered_set<std::uint64_t> different(counts.begin(), counts.end());
        std::vector<std::uint64_t> levels(different.begin(), different.end());
        std::sort(levels.begin(), levels.end(), std::greater<>());
        levelCount = levels.size();
        for (std::size_t t = 0; t < n; ++t) {
            level[t] = static_cast<Index>(
                std::lower_bound(levels.begin(), levels.end(), counts[t], std::greater<>()) -
                levels.begin());
        }
    }
    counts = std::vector<std::uint64_t>();

    // How many entries with a higher count came before each entry.
    MarkTree marks;
    marks.reset(levelCount, false);
    std::vector<Index> higherBefore(n);
    for (std::size_t t = 0; t < n; ++t) {
        higherBefore[t] = static_cast<Index>(marks.marksBefore(level[t]));
        marks.mark(level[t]);
    }

    // The members of each count, in arrival order; a group starts where the
    // higher counts end.
    std::vector<std::size_t> groupStart(levelCount + 1, 0);
    for (std::size_t t = 0; t < n; ++t) {
        ++groupStart[level[t] + 1];
    }
    for (std::size_t r = 0; r < levelCount; ++r) {
        groupStart[r + 1] += groupStart[r];
    }
    std::vector<Index> members(n);
    {
        std::vector<std::size_t> next(groupStart.begin(), groupStart.end() - 1);
        for (std::size_t t = 0; t < n; ++t) {
            members[next[level[t]]++] = static_cast<Index>(t);
        }
    }
    level = std::vector<Index>();

    std::vector<std::size_t> order(n);
    for (std::size_t r = 0; r < levelCount; ++r) {
        const std::size_t start = groupStart[r];
        const std::size_t size = groupStart[r + 1] - start;
        // Every entry with a higher count turns this queue once it has members.
        const std::size_t higherInAll = start;
        marks.reset(size, true);    // the free places of the group
        std::size_t firstFree = 0;  // rank among the free places where the circle starts
        for (std::size_t s = size; s > 0; --s) {
            const std::size_t member = members[start + s - 1];
            const std::size_t higherAfterJoining =
                (s == size ? higherInAll : higherBefore[members[start + s]]);
            const std::size_t turns = (higherAfterJoining - higherBefore[member]) % s;
            const std::size_t rank = (firstFree + (s - 1 - turns)) % s;
            const std::size_t place = marks.markOfRank(rank);
            marks.unmark(place);
            order[start + place] = member;
            firstFree = s > 1 ? rank % (s - 1) : 0;
        }
    }
    return order;
}

std::vector<std::size_t> rankByCount(const DownloadTally& tally) {
    return rankingOrder(tally.counts());
}

std::vector<TallyEntry> rankTop(const DownloadTally& tally, std::size_t places) {
    // Only the entries whose counts reach the places-th highest can take
    // those places, and their order among themselves is the same without the
    // others: the passes move an entry only past lower counts.
    const std::vector<TallyEntry> chosen = tally.entriesReaching(places);
    std::vector<std::uint64_t> chosenCounts;
    chosenCounts.reserve(chosen.size());
    for (const TallyEntry& entry : chosen) {
        chosenCounts.push_back(entry.count);
    }
    const std::vector<std::size_t> order = rankingOrder(std::move(chosenCounts));
    std::vector<TallyEntry> top;
    top.reserve(std::min(places, order.size()));
    for (std::size_t place = 0; place < order.size() && place < places; ++place) {
        top.push_back(chosen[order[place]]);
    }
    return top;
}

}  // namespace bramwick
