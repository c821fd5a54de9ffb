#include "analysis/part_tally.hpp"

#include <algorithm>
#include <utility>

#include "analysis/name_hash.hpp"

namespace bramwick {

void PartTally::recordDownload(std::string_view name) {
    if (buckets_.empty()) {
        growIndex();
    }
    const NameWords words = nameWords(name);
    const std::uint64_t hash = nameHash(name, words);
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
            ++bucket.count;
            return;
        }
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
    buckets_[at] =
        Bucket{words.head, words.tail, words.length, static_cast<std::uint32_t>(used_), 1};
    if (used_ * 4 > buckets_.size() * 3) {
        growIndex();
    }
}

void PartTally::clear() {
    used_ = 0;
    std::fill(buckets_.begin(), buckets_.end(), Bucket{});
    for (std::vector<std::uint32_t>& shard : shards_) {
        shard.clear();
    }
}

void PartTally::growIndex() {
    // At most half full after it grows, so that probes stay short until the next.
    std::size_t size = 16;
    while (size <= used_ * 2) {
        size *= 2;
    }
    const std::vector<Bucket> old = std::exchange(buckets_, std::vector<Bucket>(size));
    const std::size_t mask = size - 1;
    for (std::size_t i = 0; i < used_; ++i) {
        Name& entry = names_[i];
        std::size_t at = entry.hash & mask;
        while (buckets_[at].entry != 0) {
            at = (at + 1) & mask;
        }
        buckets_[at] = old[entry.bucket];
        entry.bucket = at;
    }
}

}  // namespace bramwick
