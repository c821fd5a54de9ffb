#include "analysis/download_tally.hpp"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <functional>
#include <limits>
#include <memory>
#include <new>
#include <utility>

#include "analysis/name_hash.hpp"

namespace bramwick {

namespace {

// The top bits of the hash choose the shard, the lowest the bucket, and the
// tag is taken from between them.
std::uint32_t tagOf(std::uint64_t hash) {
    return static_cast<std::uint32_t>(hash >> 28);
}

// A place in order_ packs the shard number into the top bits and the entry's index into the rest.
// If nameShardBits were 4, entry 5 of shard 3 would be 3 << 60 | 5.
constexpr int orderShardShift = 64 - nameShardBits;

}  // namespace

std::size_t DownloadTally::Shard::lengthOf(const Entry& entry) {
    if (entry.length != longLength) {
        return entry.length;
    }
    std::size_t length = 0;
    std::memcpy(&length, entry.bytes.data() + sizeof(const char*), sizeof length);
    return length;
}

std::string_view DownloadTally::Shard::nameOf(const Entry& entry) {
    if (entry.length != longLength) {
        return {entry.bytes.data(), static_cast<std::size_t>(entry.length)};
    }
    const char* stored = nullptr;
    std::memcpy(&stored, entry.bytes.data(), sizeof stored);
    return {stored, lengthOf(entry)};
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
    if (name.size() <= entry.bytes.size()) {
        entry.length = name.size();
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
        const std::size_t length = name.size();
        static_assert(sizeof stored + sizeof length <= sizeof entry.bytes);
        std::memcpy(entry.bytes.data(), &stored, sizeof stored);
        std::memcpy(entry.bytes.data() + sizeof stored, &length, sizeof length);
        entry.length = longLength;
    }
    ++size_;
    return entry;
}

// Room for `names` at most half full, so that probes stay short until the next growth.
void DownloadTally::Shard::growIndex(std::size_t names) {
    // The size stays a power of two, as the masks need. Growing from 16 buckets for 13 names gives
    // 32, since 16 is not more than 26 but 32 is.
    std::size_t size = std::max<std::size_t>(16, buckets_.size());
    while (size <= names * 2) {
        size *= 2;
    }
    std::vector<Bucket> grown(size);
    const std::size_t mask = size - 1;
    for (std::size_t index = 0; index < size_; ++index) {
        // Entries do not keep their hash, so it is worked out again from the name. Hashes passed
        // to find must therefore come from nameHash too, or names would be lost after a growth.
        const std::uint64_t hash = nameHash(nameOf(at(index)));
        std::size_t i = hash & mask;
        while (grown[i].entry != 0) {
            i = (i + 1) & mask;
        }
        // Buckets hold the index plus one, because 0 marks an empty bucket.
        grown[i] = Bucket{tagOf(hash), static_cast<std::uint32_t>(index + 1)};
    }
    buckets_ = std::move(grown);
}

template <class Same>
DownloadTally::Found DownloadTally::Shard::findWhere(std::string_view name, std::uint64_t hash,
                                                     std::uint64_t first, Same same) {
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
            if (lengthOf(entry) == name.size() && same(entry)) {
                return {entry, false};
            }
        }
    }
}

DownloadTally::Found DownloadTally::Shard::find(std::string_view name, std::uint64_t hash,
                                                std::uint64_t first) {
    return findWhere(name, hash, first,
                     [name](const Entry& entry) { return nameOf(entry) == name; });
}

DownloadTally::Found DownloadTally::Shard::find(std::string_view name, const NameWords& words,
                                                std::uint64_t hash, std::uint64_t first) {
    if (name.size() > wordsNameLength) {
        return find(name, hash, first);
    }
    // The entry's bytes are the name's, zero-padded as its words are.
    return findWhere(name, hash, first, [&words](const Entry& entry) {
        const NameWords held = paddedNameWords({entry.bytes.data(), entry.bytes.size()});
        return held.head == words.head && held.tail == words.tail;
    });
}

// Counts every name to come as new, so the index does not grow in the middle of a merge.
void DownloadTally::Shard::reserve(std::size_t more) {
    if ((size_ + more) * 4 > buckets_.size() * 3) {
        growIndex(size_ + more);
    }
}

void DownloadTally::Shard::prefetchBucket(std::uint64_t hash) const {
    if (!buckets_.empty()) {
        __builtin_prefetch(&buckets_[hash & (buckets_.size() - 1)]);
    }
}

void DownloadTally::Shard::prefetchEntry(std::uint64_t hash) const {
    if (buckets_.empty()) {
        return;
    }
    // The name's bucket is mostly among the first few that its lookup
    // probes, in the line that prefetchBucket() brought.
    constexpr std::size_t probes = 4;
    const std::size_t mask = buckets_.size() - 1;
    const std::uint32_t tag = tagOf(hash);
    for (std::size_t i = 0; i < probes; ++i) {
        const Bucket& bucket = buckets_[(hash + i) & mask];
        if (bucket.entry == 0) {
            return;
        }
        if (bucket.tag == tag) {
            __builtin_prefetch(&at(bucket.entry - 1));
            return;
        }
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
    forgetReaching();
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

std::vector<std::uint32_t> DownloadTally::Shard::reaching(std::size_t places) const {
    std::vector<std::uint32_t> found;
    if (places == 0) {
        return found;
    }
    // The `places` highest counts so far, the least of them first.
    std::vector<std::uint64_t> highest;
    highest.reserve(places);
    for (std::size_t i = 0; i < size_; ++i) {
        const std::uint64_t count = at(i).count;
        if (highest.size() < places) {
            highest.push_back(count);
            std::push_heap(highest.begin(), highest.end(), std::greater<>());
        } else if (count > highest.front()) {
            std::pop_heap(highest.begin(), highest.end(), std::greater<>());
            highest.back() = count;
            std::push_heap(highest.begin(), highest.end(), std::greater<>());
        }
    }
    const std::uint64_t lowest = highest.size() < places ? 0 : highest.front();
    for (std::size_t i = 0; i < size_; ++i) {
        if (at(i).count >= lowest) {
            found.push_back(static_cast<std::uint32_t>(i));
        }
    }
    return found;
}

void DownloadTally::findReaching(std::size_t shardNumber, std::size_t places) noexcept {
    Shard& shard = shards_[shardNumber];
    try {
        shard.keepReaching(places, shard.reaching(places));
    } catch (const std::bad_alloc&) {
        shard.forgetReaching();
    }
}

std::vector<TallyEntry> DownloadTally::entriesReaching(std::size_t places) const {
    // The entries that reach the `places`-th highest count of the whole all
    // reach that of their shard.
    std::vector<const Entry*> chosen;
    for (const Shard& shard : shards_) {
        const std::vector<std::uint32_t>* found = shard.foundReaching(places);
        std::vector<std::uint32_t> looked;
        if (found == nullptr) {
            looked = shard.reaching(places);
            found = &looked;
        }
        for (const std::uint32_t index : *found) {
            chosen.push_back(&shard.at(index));
        }
    }
    std::vector<TallyEntry> reaching;
    if (chosen.empty()) {
        return reaching;
    }
    std::vector<std::uint64_t> counts(chosen.size());
    std::transform(chosen.begin(), chosen.end(), counts.begin(),
                   [](const Entry* entry) { return entry->count; });
    const std::size_t nth = std::min(places, counts.size()) - 1;
    std::nth_element(counts.begin(), counts.begin() + static_cast<std::ptrdiff_t>(nth),
                     counts.end(), std::greater<>());
    const std::uint64_t lowest = places > counts.size() ? 0 : counts[nth];
    std::erase_if(chosen, [lowest](const Entry* entry) { return entry->count < lowest; });
    // Put in the order of their earliest places.
    std::sort(chosen.begin(), chosen.end(),
              [](const Entry* a, const Entry* b) { return a->first < b->first; });
    reaching.reserve(chosen.size());
    for (const Entry* entry : chosen) {
        reaching.push_back(TallyEntry{Shard::nameOf(*entry), entry->count});
    }
    return reaching;
}

// A part's entries in one shard, copied for the thread that is combining
// that shard; the names' bytes lie one after another.
struct DownloadTally::DeferredPart {
    struct Name {
        std::uint64_t hash;
        std::uint64_t count;
        std::uint64_t first;
        std::size_t at;
        std::size_t length;
    };

    DeferredPart(const PartTally& part, const std::vector<std::uint32_t>& entries) {
        names.reserve(entries.size());
        std::size_t bytesNeeded = 0;
        for (const std::uint32_t index : entries) {
            bytesNeeded += part.fileName(index).size();
        }
        bytes.reserve(bytesNeeded);
        for (const std::uint32_t index : entries) {
            const std::string_view name = part.fileName(index);
            names.push_back(Name{part.hash(index), part.count(index), part.first(index),
                                 bytes.size(), name.size()});
            bytes.insert(bytes.end(), name.begin(), name.end());
        }
    }

    DeferredPart(const DeferredPart&) = delete;
    DeferredPart& operator=(const DeferredPart&) = delete;
    // Gives back the entries deferred before these, one after another.
    ~DeferredPart() {
        while (next != nullptr) {
            const std::unique_ptr<DeferredPart> earlier(std::exchange(next, next->next));
            earlier->next = nullptr;
        }
    }
    // The entries deferred before `entries`, which are given back.
    static std::unique_ptr<DeferredPart> after(std::unique_ptr<DeferredPart> entries) {
        return std::unique_ptr<DeferredPart>(std::exchange(entries->next, nullptr));
    }

    std::size_t size() const { return names.size(); }
    std::uint64_t hash(std::size_t i) const { return names[i].hash; }
    std::uint64_t count(std::size_t i) const { return names[i].count; }
    std::uint64_t first(std::size_t i) const { return names[i].first; }
    std::string_view fileName(std::size_t i) const {
        return {bytes.data() + names[i].at, names[i].length};
    }
    void prefetch(std::size_t /*index*/) const {}

    std::vector<Name> names;
    std::vector<char> bytes;
    DeferredPart* next = nullptr;
};

// Who combines a shard, and what waits to be combined into it. A thread that
// finds the shard held hands its entries on and looks once more; the holder,
// having let the shard go, looks for entries deferred meanwhile: so nothing
// deferred is left behind once every thread is through, and no thread
// waits for another. (All in one order, sequentially consistent: the hand
// and the look on each side must not pass each other.)
class DownloadTally::Combining {
  public:
    Combining() = default;
    Combining(const Combining&) = delete;
    Combining& operator=(const Combining&) = delete;
    ~Combining() { drop(); }

    bool tryHold() { return !held_.exchange(true); }
    void letGo() { held_.store(false); }
    bool anyDeferred() const { return deferred_.load() != nullptr; }

    void defer(std::unique_ptr<DeferredPart> entries) {
        DeferredPart* head = entries.release();
        head->next = deferred_.load();
        while (!deferred_.compare_exchange_weak(head->next, head)) {
        }
    }
    // What was deferred so far, the latest first.
    std::unique_ptr<DeferredPart> takeAll() {
        return std::unique_ptr<DeferredPart>(deferred_.exchange(nullptr));
    }
    // Gives back what was deferred and not combined: a scan that failed.
    void drop() { takeAll(); }

  private:
    std::atomic<DeferredPart*> deferred_{nullptr};
    std::atomic<bool> held_{false};
};

namespace {

// A part's entries in one shard, as combine() reads them.
struct PartShard {
    const PartTally& part;
    const std::vector<std::uint32_t>& entries;

    std::size_t size() const { return entries.size(); }
    std::uint64_t hash(std::size_t i) const { return part.hash(entries[i]); }
    std::uint64_t count(std::size_t i) const { return part.count(entries[i]); }
    std::uint64_t first(std::size_t i) const { return part.first(entries[i]); }
    std::string_view fileName(std::size_t i) const { return part.fileName(entries[i]); }
    void prefetch(std::size_t i) const { part.prefetch(entries[i]); }
};

}  // namespace

DownloadTally::DownloadTally()
    : combining_(std::make_unique<std::array<Combining, shardCount>>()) {}
DownloadTally::~DownloadTally() = default;
DownloadTally::DownloadTally(DownloadTally&& other) noexcept = default;
DownloadTally& DownloadTally::operator=(DownloadTally&& other) noexcept = default;

template <class Entries>
void DownloadTally::combine(Shard& into, const Entries& from) {
    // A large whole is mostly out of the cache: each name's bucket, and then
    // its entry, are asked for a few names ahead.
    constexpr std::size_t bucketsAhead = 12;
    constexpr std::size_t entriesAhead = 6;
    const std::size_t size = from.size();
    into.forgetReaching();
    into.reserve(size);
    for (std::size_t i = 0; i < size; ++i) {
        if (i + bucketsAhead < size) {
            into.prefetchBucket(from.hash(i + bucketsAhead));
            from.prefetch(i + bucketsAhead);
        }
        if (i + entriesAhead < size) {
            into.prefetchEntry(from.hash(i + entriesAhead));
        }
        const std::uint64_t first = from.first(i);
        const Found found = into.find(from.fileName(i), from.hash(i), first);
        found.entry.count += from.count(i);
        if (!found.made) {
            into.placeEarlier(found.entry, first);
        }
    }
}

void DownloadTally::addShard(const PartTally& part, std::size_t shardNumber) {
    combine(shards_[shardNumber], PartShard{part, part.shard(shardNumber)});
}

void DownloadTally::add(const PartTally& part) {
    for (std::size_t shard = 0; shard < shardCount; ++shard) {
        addShard(part, shard);
    }
}

void DownloadTally::addConcurrently(const PartTally& part, std::size_t firstShard) {
    for (std::size_t i = 0; i < shardCount; ++i) {
        const std::size_t shard = (firstShard + i) % shardCount;
        if (part.shard(shard).empty() || combineIfFree(shard, &part)) {
            continue;
        }
        (*combining_)[shard].defer(std::make_unique<DeferredPart>(part, part.shard(shard)));
        combineIfFree(shard, nullptr);
    }
}

bool DownloadTally::combineIfFree(std::size_t shardNumber, const PartTally* own) {
    Combining& combining = (*combining_)[shardNumber];
    bool combinedOwn = false;
    while (combining.tryHold()) {
        {
            // Let go however it ends: a failure here ends the scan, which
            // starts again from a cleared tally.
            const struct Holding {
                Combining& combining;
                ~Holding() { combining.letGo(); }
            } holding{combining};
            if (own != nullptr && !combinedOwn) {
                addShard(*own, shardNumber);
                combinedOwn = true;
            }
            for (std::unique_ptr<DeferredPart> entries = combining.takeAll(); entries;
                 entries = DeferredPart::after(std::move(entries))) {
                combine(shards_[shardNumber], *entries);
            }
        }
        if (!combining.anyDeferred()) {
            break;
        }
    }
    return combinedOwn;
}

void DownloadTally::recordAll(std::span<const std::string_view> names) {
    // Each name's bucket is asked for this many names before its turn, and
    // the entry that it names this many: the bucket, a miss at every name
    // where there are many, is given the longer time.
    constexpr std::size_t ahead = 32;
    constexpr std::size_t entryAhead = 12;
    lookAhead<ahead, entryAhead>(
        names,
        [this](const LookedName& name) { shards_[nameShard(name.hash)].prefetchBucket(name.hash); },
        [this](const LookedName& name) { shards_[nameShard(name.hash)].prefetchEntry(name.hash); },
        [&](std::size_t i, const LookedName& name) {
            Shard& shard = shards_[nameShard(name.hash)];
            const Found found = shard.find(names[i], name.words, name.hash, recorded_);
            ++found.entry.count;
            if (!found.made) {
                shard.placeEarlier(found.entry, recorded_);
            }
            ++recorded_;
        });
}

// One past the largest first place held, or 0 for an empty tally.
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
    recorded_ = 0;
    for (Combining& combining : *combining_) {
        combining.drop();
    }
    order_.clear();
}

}  // namespace bramwick
