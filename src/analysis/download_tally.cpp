#include "analysis/download_tally.hpp"

#include <algorithm>
#include <cstring>
#include <utility>

#include "analysis/ranking_order.hpp"

namespace bramwick {

namespace {

std::uint64_t load64(const char* bytes) {
    std::uint64_t word;
    std::memcpy(&word, bytes, sizeof word);
    return word;
}

std::uint64_t load32(const char* bytes) {
    std::uint32_t word;
    std::memcpy(&word, bytes, sizeof word);
    return word;
}

std::uint64_t mix(std::uint64_t value) {
    value *= 0xBF58476D1CE4E5B9ull;
    return value ^ (value >> 31);
}

std::uint64_t mixIn(std::uint64_t hash, std::uint64_t word) {
    return mix(hash ^ word);
}

// A name longer than 16 bytes is hashed whole, eight bytes at a time.
std::uint64_t longNameHash(std::string_view name) {
    const char* bytes = name.data();
    std::size_t length = name.size();
    std::uint64_t hash = mix(length + 0x9E3779B97F4A7C15ull);
    for (; length > 8; bytes += 8, length -= 8) {
        hash = mixIn(hash, load64(bytes));
    }
    return mixIn(hash, load64(bytes + length - 8));
}

std::uint64_t hashOf(std::string_view name, std::uint64_t head, std::uint64_t tail) {
    if (name.size() > 16) {
        return longNameHash(name);
    }
    const std::uint64_t hash = mixIn(mixIn(name.size() + 0x9E3779B97F4A7C15ull, head), tail);
    return hash ^ (hash >> 29);
}

}  // namespace

// The bytes of a name as two words, with overlapping loads where it has 4 to
// 16 bytes: together with the length they tell names of up to 16 bytes apart
// exactly. A longer name's words are its first and last eight bytes.
DownloadTally::NameKey DownloadTally::keyOf(std::string_view name) {
    const char* bytes = name.data();
    const std::size_t length = name.size();
    NameKey key;
    key.length = static_cast<std::uint32_t>(length);
    if (length >= 8) {
        key.head = load64(bytes);
        key.tail = load64(bytes + length - 8);
    } else if (length >= 4) {
        key.head = load32(bytes) | load32(bytes + length - 4) << 32;
    } else if (length > 0) {
        const auto byte = [bytes](std::size_t at) {
            return static_cast<std::uint64_t>(static_cast<unsigned char>(bytes[at]));
        };
        key.head = byte(0) | byte(length / 2) << 8 | byte(length - 1) << 16;
    }
    return key;
}

inline DownloadTally::Bucket* DownloadTally::findBucket(std::string_view name, const NameKey& key,
                                                        std::uint64_t hash) {
    const std::size_t mask = buckets_.size() - 1;
    for (std::size_t i = hash & mask;; i = (i + 1) & mask) {
        Bucket& bucket = buckets_[i];
        if (bucket.slot == 0) {
            return &bucket;
        }
        if (bucket.head == key.head && bucket.tail == key.tail && bucket.length == key.length &&
            (name.size() <= 16 || slots_[bucket.slot - 1].fileName == name)) {
            return &bucket;
        }
    }
}

void DownloadTally::recordDownloads(std::string_view name, std::uint64_t count) {
    if (!indexValid_) {
        rebuildIndex();
    }
    const NameKey key = keyOf(name);
    Bucket* bucket = findBucket(name, key, hashOf(name, key.head, key.tail));
    countsInSlots_ = false;
    if (bucket->slot != 0) {
        bucket->count += count;
        return;
    }
    if (entryCount_ < slots_.size()) {
        slots_[entryCount_].fileName.assign(name);  // in the string's own memory
        slots_[entryCount_].count = count;
    } else {
        slots_.push_back(TallyEntry{std::string(name), count});
    }
    ++entryCount_;
    *bucket =
        Bucket{key.head, key.tail, key.length, static_cast<std::uint32_t>(entryCount_), count};
    if (entryCount_ * 4 > buckets_.size() * 3) {
        rebuildIndex();
    }
}

void DownloadTally::recordDownload(std::string_view name) {
    recordDownloads(name, 1);
}

void DownloadTally::clear() {
    for (TallyEntry& entry : slots_) {
        entry.fileName.clear();
        entry.count = 0;
    }
    entryCount_ = 0;
    std::fill(buckets_.begin(), buckets_.end(), Bucket{});
    countsInSlots_ = true;
}

void DownloadTally::rankByCount() {
    syncCounts();
    std::vector<std::uint64_t> counts(entryCount_);
    for (std::size_t i = 0; i < entryCount_; ++i) {
        counts[i] = slots_[i].count;
    }
    const std::vector<std::size_t> order = rankingOrder(counts);
    std::vector<TallyEntry> ranked;
    ranked.reserve(slots_.size());
    for (std::size_t from : order) {
        ranked.push_back(std::move(slots_[from]));
    }
    for (std::size_t i = entryCount_; i < slots_.size(); ++i) {
        ranked.push_back(std::move(slots_[i]));
    }
    slots_ = std::move(ranked);
    indexValid_ = false;
}

const TallyEntry& DownloadTally::slot(std::size_t number) const {
    syncCounts();
    if (number == 0 || number > slots_.size()) {
        return unused_;
    }
    return slots_[number - 1];
}

TallyEntry& DownloadTally::slot(std::size_t number) {
    syncCounts();
    if (number > slots_.size()) {
        slots_.resize(number);
    }
    indexValid_ = false;
    return slots_.at(number - 1);
}

// Indexes slots 1..entryCount in slot order, so that of two equal names (which
// only a rewrite in place can make) the first slot is the one found.
void DownloadTally::rebuildIndex() {
    syncCounts();
    // At most half full after a rebuild, so that probes stay short until the next.
    std::size_t size = 16;
    while (size <= entryCount_ * 2) {
        size *= 2;
    }
    buckets_.assign(size, Bucket{});
    for (std::size_t i = 0; i < entryCount_; ++i) {
        const std::string_view name = slots_[i].fileName;
        const NameKey key = keyOf(name);
        Bucket* bucket = findBucket(name, key, hashOf(name, key.head, key.tail));
        if (bucket->slot == 0) {
            *bucket = Bucket{key.head, key.tail, key.length, static_cast<std::uint32_t>(i + 1),
                             slots_[i].count};
        }
    }
    indexValid_ = true;
}

void DownloadTally::syncCounts() const {
    if (countsInSlots_) {
        return;
    }
    for (const Bucket& bucket : buckets_) {
        if (bucket.slot != 0) {
            slots_[bucket.slot - 1].count = bucket.count;
        }
    }
    countsInSlots_ = true;
}

}  // namespace bramwick
