#include "analysis/download_tally.hpp"

#include <algorithm>
#include <cstring>
#include <functional>
#include <limits>

#include "analysis/name_hash.hpp"

namespace bramwick {

namespace {

// The top bits of the hash choose the shard, the lowest the bucket, and the
// tag is taken from between them.
std::uint32_t tagOf(std::uint64_t hash) {
    return static_cast<std::uint32_t>(hash >> 28);
}

constexpr int orderShardShift = 64 - nameShardBits;

}  // namespace

std::string_view DownloadTally::Shard::nameOf(const Entry& entry) {
    if (entry.length <= entry.bytes.size()) {
        return {entry.bytes.data(), entry.length};
    }
    const char* stored = nullptr;
    std::memcpy(&stored, entry.bytes.data(), sizeof stored);
    return {stored, entry.length};
}

DownloadTally::Entry& DownloadTally::Shard::append(std::string_view name, std::uint64_t first) {
    if (size_ == chunks_.size() * chunkEntries) {
        chunks_.push_back(std::make_unique<std::array<Entry, chunkEntries>>());
    }
    Entry& entry = at(size_);
    entry.count = 0;
    entry.first = first;
    ordered_ = ordered_ && (size_ == 0 || first > lastFirst_);
    lastFirst_ = first;
    orderState_ = Order::Unsettled;
    entry.length = static_cast<std::uint32_t>(name.size());
    if (name.size() <= entry.bytes.size()) {
        entry.bytes = {};
        std::copy(name.begin(), name.end(), entry.bytes.begin());
    } else {
        // A name too long for a block of its own kind gets a block to itself.
        if (longBlocksUsed_ == 0 || longNamesUsed_ + name.size() > longNameBlock) {
            if (longBlocksUsed_ == longNames_.size()) {
                longNames_.emplace_back(std::max(longNameBlock, name.size()));
            }
            ++longBlocksUsed_;
            longNamesUsed_ = 0;
        }
        char* stored = longNames_[longBlocksUsed_ - 1].data() + longNamesUsed_;
        std::copy(name.begin(), name.end(), stored);
        longNamesUsed_ += name.size();
        std::memcpy(entry.bytes.data(), &stored, sizeof stored);
    }
    ++size_;
    return entry;
}

// Room for `names` at most half full, so that probes stay short until the next growth.
void DownloadTally::Shard::growIndex(std::size_t names) {
    std::size_t size = std::max<std::size_t>(16, buckets_.size());
    while (size <= names * 2) {
        size *= 2;
    }
    std::vector<Bucket> grown(size);
    const std::size_t mask = size - 1;
    for (std::size_t index = 0; index < size_; ++index) {
        const std::uint64_t hash = nameHash(nameOf(at(index)));
        std::size_t i = hash & mask;
        while (grown[i].entry != 0) {
            i = (i + 1) & mask;
        }
        grown[i] = Bucket{tagOf(hash), static_cast<std::uint32_t>(index + 1)};
    }
    buckets_ = std::move(grown);
}

DownloadTally::Found DownloadTally::Shard::find(std::string_view name, std::uint64_t hash,
                                                std::uint64_t first) {
    if ((size_ + 1) * 4 > buckets_.size() * 3) {
        growIndex(size_ + 1);
    }
    const std::uint32_t tag = tagOf(hash);
    const std::size_t mask = buckets_.size() - 1;
    for (std::size_t i = hash & mask;; i = (i + 1) & mask) {
        Bucket& bucket = buckets_[i];
        if (bucket.entry == 0) {
            Entry& entry = append(name, first);
            bucket = Bucket{tag, static_cast<std::uint32_t>(size_)};
            return {entry, true};
        }
        if (bucket.tag == tag) {
            Entry& entry = at(bucket.entry - 1);
            if (entry.length == name.size() && nameOf(entry) == name) {
                return {entry, false};
            }
        }
    }
}

void DownloadTally::Shard::reserve(std::size_t more) {
    if ((size_ + more) * 4 > buckets_.size() * 3) {
        growIndex(size_ + more);
    }
}

void DownloadTally::Shard::prefetchBucket(std::uint64_t hash) const {
    __builtin_prefetch(&buckets_[hash & (buckets_.size() - 1)]);
}

void DownloadTally::Shard::prefetchEntry(std::uint64_t hash) const {
    const Bucket& bucket = buckets_[hash & (buckets_.size() - 1)];
    if (bucket.entry != 0 && bucket.tag == tagOf(hash)) {
        __builtin_prefetch(&at(bucket.entry - 1));
    }
}

void DownloadTally::Shard::clear() {
    size_ = 0;
    ordered_ = true;
    orderState_ = Order::Unsettled;
    std::fill(buckets_.begin(), buckets_.end(), Bucket{});
    longNamesUsed_ = 0;
    longBlocksUsed_ = 0;
    settled_ = std::vector<Settled>();
}

const DownloadTally::Entry& DownloadTally::entryAt(std::uint64_t place) const {
    return shards_[static_cast<std::size_t>(place >> orderShardShift)].at(
        static_cast<std::size_t>(place & ((std::uint64_t{1} << orderShardShift) - 1)));
}

std::size_t DownloadTally::entryCount() const {
    std::size_t count = 0;
    for (const Shard& shard : shards_) {
        count += shard.size();
    }
    return count;
}

TallyEntry DownloadTally::entry(std::size_t index) const {
    // Checked: before settleOrder() there is no order to index.
    const Entry& found = entryAt(order_.at(index));
    return TallyEntry{Shard::nameOf(found), found.count};
}

std::vector<std::uint64_t> DownloadTally::counts() const {
    // Each entry is asked for a few entries ahead.
    constexpr std::size_t ahead = 16;
    std::vector<std::uint64_t> counts(order_.size());
    for (std::size_t i = 0; i < order_.size(); ++i) {
        if (i + ahead < order_.size()) {
            __builtin_prefetch(&entryAt(order_[i + ahead]).count);
        }
        counts[i] = entryAt(order_[i]).count;
    }
    return counts;
}

std::vector<TallyEntry> DownloadTally::entriesReaching(std::size_t places) const {
    std::vector<TallyEntry> reaching;
    if (places == 0) {
        return reaching;
    }
    // The `places` highest counts so far, the least of them first.
    std::vector<std::uint64_t> highest;
    highest.reserve(places);
    for (const Shard& shard : shards_) {
        for (std::size_t i = 0; i < shard.size(); ++i) {
            const std::uint64_t count = shard.at(i).count;
            if (highest.size() < places) {
                highest.push_back(count);
                std::push_heap(highest.begin(), highest.end(), std::greater<>());
            } else if (count > highest.front()) {
                std::pop_heap(highest.begin(), highest.end(), std::greater<>());
                highest.back() = count;
                std::push_heap(highest.begin(), highest.end(), std::greater<>());
            }
        }
    }
    const std::uint64_t lowest = highest.size() < places ? 0 : highest.front();
    // Taken where they lie, then put in the order of their earliest places.
    std::vector<const Entry*> chosen;
    for (const Shard& shard : shards_) {
        for (std::size_t i = 0; i < shard.size(); ++i) {
            if (shard.at(i).count >= lowest) {
                chosen.push_back(&shard.at(i));
            }
        }
    }
    std::sort(chosen.begin(), chosen.end(),
              [](const Entry* a, const Entry* b) { return a->first < b->first; });
    reaching.reserve(chosen.size());
    for (const Entry* entry : chosen) {
        reaching.push_back(TallyEntry{Shard::nameOf(*entry), entry->count});
    }
    return reaching;
}

void DownloadTally::addShard(const PartTally& part, std::size_t shardNumber) {
    Shard& into = shards_[shardNumber];
    const std::vector<std::uint32_t>& added = part.shard(shardNumber);
    // A large whole is mostly out of the cache: each name's bucket, and then
    // its entry, are asked for a few names ahead.
    constexpr std::size_t bucketsAhead = 48;
    constexpr std::size_t entriesAhead = 24;
    into.reserve(added.size());
    for (std::size_t i = 0; i < added.size(); ++i) {
        if (i + bucketsAhead < added.size()) {
            into.prefetchBucket(part.hash(added[i + bucketsAhead]));
            part.prefetch(added[i + bucketsAhead]);
        }
        if (i + entriesAhead < added.size()) {
            into.prefetchEntry(part.hash(added[i + entriesAhead]));
        }
        const std::uint32_t index = added[i];
        const std::uint64_t first = part.first(index);
        const Found found = into.find(part.fileName(index), part.hash(index), first);
        found.entry.count += part.count(index);
        if (!found.made) {
            into.placeEarlier(found.entry, first);
        }
    }
}

void DownloadTally::add(const PartTally& part) {
    for (std::size_t shard = 0; shard < shardCount; ++shard) {
        addShard(part, shard);
    }
}

std::uint64_t DownloadTally::nextPlace() const {
    std::uint64_t next = 0;
    for (const Shard& shard : shards_) {
        for (std::size_t i = 0; i < shard.size(); ++i) {
            next = std::max(next, shard.at(i).first + 1);
        }
    }
    return next;
}

void DownloadTally::Shard::placeEarlier(Entry& entry, std::uint64_t first) {
    if (first < entry.first) {
        entry.first = first;
        ordered_ = false;
        orderState_ = Order::Unsettled;
    }
}

void DownloadTally::Shard::settle() {
    if (ordered_ || orderState_ == Order::Settled) {
        return;
    }
    settled_.resize(size_);
    for (std::size_t i = 0; i < size_; ++i) {
        settled_[i] = {at(i).first, static_cast<std::uint32_t>(i)};
    }
    std::sort(settled_.begin(), settled_.end(),
              [](const auto& a, const auto& b) { return a.first < b.first; });
    orderState_ = Order::Settled;
}

void DownloadTally::Shard::placed() {
    // Moved from, not assigned an empty list, which would keep the memory.
    settled_ = std::vector<Settled>();
    orderState_ = Order::Placed;
}

void DownloadTally::settleOrder() {
    // Each shard settled holds its entries in the order they first came: the
    // whole order is the shards' merged, each shard's next first place kept
    // at hand (a shard used up stands at the largest).
    constexpr std::uint64_t usedUp = std::numeric_limits<std::uint64_t>::max();
    if (std::all_of(shards_.begin(), shards_.end(), [](const Shard& s) { return s.isPlaced(); })) {
        return;
    }
    std::array<std::size_t, shardCount> next{};
    std::array<std::uint64_t, shardCount> heads{};
    std::size_t total = 0;
    for (std::size_t s = 0; s < shardCount; ++s) {
        Shard& shard = shards_[s];
        shard.settle();
        total += shard.size();
        heads[s] = shard.size() > 0 ? shard.rankedFirst(0) : usedUp;
    }
    order_.clear();
    order_.reserve(total);
    for (std::size_t placed = 0; placed < total; ++placed) {
        const auto earliest =
            static_cast<std::size_t>(std::min_element(heads.begin(), heads.end()) - heads.begin());
        const Shard& shard = shards_[earliest];
        order_.push_back(std::uint64_t{earliest} << orderShardShift | shard.ranked(next[earliest]));
        heads[earliest] =
            ++next[earliest] < shard.size() ? shard.rankedFirst(next[earliest]) : usedUp;
    }
    for (Shard& shard : shards_) {
        shard.placed();
    }
}

void DownloadTally::releaseIndex() {
    for (Shard& shard : shards_) {
        shard.releaseIndex();
    }
}

void DownloadTally::clear() {
    for (Shard& shard : shards_) {
        shard.clear();
    }
    order_.clear();
}

}  // namespace bramwick
