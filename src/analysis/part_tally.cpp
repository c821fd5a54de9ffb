#include "analysis/part_tally.hpp"

#include <algorithm>
#include <array>
#include <utility>

#include "analysis/name_hash.hpp"

namespace bramwick {

inline void PartTally::record(std::string_view name, const NameWords& words, std::uint64_t hash,
                              std::uint64_t count, std::uint64_t place) {
    if (buckets_.empty()) {
        growIndex();
    }
    downloads_ += count;
    const std::size_t mask = buckets_.size() - 1;
    std::size_t at = hash & mask;
    for (;; at = (at + 1) & mask) {
        Bucket& bucket = buckets_[at];
        if (bucket.entry == 0) {
            break;
        }
        if (bucket.head == words.head && bucket.tail == words.tail &&
            bucket.length == words.length &&
            (name.size() <= 16 || names_[bucket.entry - 1].name == name)) {
            bucket.count += count;
            bucket.first = std::min(bucket.first, place);
            return;
        }
    }
    add(name, words, hash, count, place, at);
}

void PartTally::recordDownloads(std::string_view name, std::uint64_t count) {
    const NameWords words = nameWords(name);
    record(name, words, nameHash(name, words), count, nextPlace_++);
}

void PartTally::recordAll(std::span<const std::string_view> names) {
    // In runs short enough that the buckets asked for are still in the cache
    // when their turn comes.
    constexpr std::size_t run = 32;
    std::array<NameWords, run> words;
    std::array<std::uint64_t, run> hashes;
    for (std::size_t from = 0; from < names.size(); from += run) {
        const std::size_t count = std::min(run, names.size() - from);
        for (std::size_t i = 0; i < count; ++i) {
            words[i] = nameWords(names[from + i]);
            hashes[i] = nameHash(names[from + i], words[i]);
            if (!buckets_.empty()) {
                __builtin_prefetch(&buckets_[hashes[i] & (buckets_.size() - 1)]);
            }
        }
        for (std::size_t i = 0; i < count; ++i) {
            record(names[from + i], words[i], hashes[i], 1, nextPlace_++);
        }
    }
}

// A name not counted before, in the empty bucket `at`: apart from the
// lookups, which are most of the work and which it would slow down.
void PartTally::add(std::string_view name, const NameWords& words, std::uint64_t hash,
                    std::uint64_t count, std::uint64_t place, std::size_t at) {
    // Grown before the name goes in: an index that cannot grow (memory run
    // short) raises with nothing counted, and never fills up, which would
    // leave a lookup no empty bucket to stop at.
    if ((used_ + 1) * 4 > buckets_.size() * 3) {
        growIndex();
        at = emptyBucket(hash);
    }
    if (used_ < names_.size()) {
        names_[used_].name.assign(name);  // in the string's own memory
        names_[used_].bucket = at;
        names_[used_].hash = hash;
    } else {
        names_.push_back(Name{std::string(name), at, hash});
    }
    shards_[nameShard(hash)].push_back(static_cast<std::uint32_t>(used_));
    ++used_;
    buckets_[at] = Bucket{words.head, words.tail, words.length, static_cast<std::uint32_t>(used_),
                          count,      place};
}

void PartTally::clear() {
    used_ = 0;
    downloads_ = 0;
    std::fill(buckets_.begin(), buckets_.end(), Bucket{});
    for (std::vector<std::uint32_t>& shard : shards_) {
        shard.clear();
    }
}

void PartTally::reserve(std::size_t names) {
    // A shard's share, and a quarter more for the shares that come out larger.
    const std::size_t share = names / shardCount + names / (4 * shardCount);
    for (std::vector<std::uint32_t>& shard : shards_) {
        shard.reserve(share);
    }
}

void PartTally::growIndex() {
    // At most half full after it grows, with the name to come, so that
    // probes stay short until the next.
    std::size_t size = 16;
    while (size <= (used_ + 1) * 2) {
        size *= 2;
    }
    const std::vector<Bucket> old = std::exchange(buckets_, std::vector<Bucket>(size));
    for (std::size_t i = 0; i < used_; ++i) {
        Name& entry = names_[i];
        const std::size_t at = emptyBucket(entry.hash);
        buckets_[at] = old[entry.bucket];
        entry.bucket = at;
    }
}

std::size_t PartTally::emptyBucket(std::uint64_t hash) const {
    const std::size_t mask = buckets_.size() - 1;
    std::size_t at = hash & mask;
    while (buckets_[at].entry != 0) {
        at = (at + 1) & mask;
    }
    return at;
}

}  // namespace bramwick
