#include "analysis/part_tally.hpp"

#include <algorithm>
#include <array>
#include <limits>
#include <new>
#include <stdexcept>
#include <utility>

#include "analysis/name_hash.hpp"

namespace bramwick {

namespace {

// Enough for the long names of a few blocks of a log; a longer name has one
// of its own.
constexpr std::size_t keptNameBlock = 16 * 1024;

}  // namespace

static_assert(sizeof(const char*) + sizeof(std::uint32_t) <= 12, "a kept name's entry");

const char* PartTally::KeptNames::keep(std::string_view name) {
    while (block_ < blocks_.size() && blocks_[block_].size() - used_ < name.size()) {
        ++block_;
        used_ = 0;
    }
    if (block_ == blocks_.size()) {
        blocks_.emplace_back(std::max(keptNameBlock, name.size()));
    }
    char* bytes = blocks_[block_].data() + used_;
    std::copy(name.begin(), name.end(), bytes);
    used_ += name.size();
    return bytes;
}

inline void PartTally::record(std::string_view name, const NameWords& words, std::uint64_t hash,
                              std::uint64_t count, std::uint64_t place) {
    const bool isLong = name.size() > shortName;
    const std::uint64_t head = isLong ? hash : words.head;
    const std::uint64_t length = isLong ? longName : name.size() + 1;
    const std::size_t mask = buckets_.size() - 1;
    std::size_t at = hash & mask;
    for (;; at = (at + 1) & mask) {
        Bucket& bucket = buckets_[at];
        // One test for the name held whole: its words and its length.
        const std::uint64_t tailDiffers = isLong ? 0 : bucket.tail ^ words.tail;
        const bool same = ((bucket.head ^ head) | tailDiffers |
                           ((bucket.countAndLength ^ length) & lengthMask)) == 0;
        if (same && (!isLong || fileName(bucket.tail) == name)) {
            bucket.countAndLength += count << lengthBits;
            bucket.first = std::min(bucket.first, place);
            return;
        }
        if (bucket.countAndLength == 0) {
            break;
        }
    }
    add(name, words, hash, count, place, at);
}

void PartTally::recordDownloads(std::string_view name, std::uint64_t count) {
    if (buckets_.empty()) {
        growIndex();
    }
    const NameWords words = nameWords(name);
    record(name, words, nameHash(name, words), count, nextPlace_++);
    downloads_ += count;
}

void PartTally::recordAll(std::span<const std::string_view> names) {
    if (buckets_.empty()) {
        growIndex();
    }
    // Each name's bucket is asked for this many names before its turn.
    constexpr std::size_t ahead = 16;
    std::uint64_t place = nextPlace_;
    lookAhead<ahead>(
        names,
        [this](const LookedName& name) {
            __builtin_prefetch(&buckets_[name.hash & (buckets_.size() - 1)]);
        },
        [](const LookedName&) {},  // the bucket holds all that a lookup reads
        [&](std::size_t i, const LookedName& name) {
            record(names[i], name.words, name.hash, 1, place++);
        });
    nextPlace_ = place;
    downloads_ += names.size();
}

// A name not counted before, in the empty bucket `at`: apart from the
// lookups, which are most of the work and which it would slow down.
void PartTally::add(std::string_view name, const NameWords& words, std::uint64_t hash,
                    std::uint64_t count, std::uint64_t place, std::size_t at) {
    // All the memory is had before the name goes in: an index that cannot
    // grow (memory run short) raises with nothing counted, and never fills
    // up, which would leave a lookup no empty bucket to stop at.
    if ((used_ + 1) * 4 > buckets_.size() * 3) {
        growIndex();
        at = emptyBucket(hash);
    }
    if ((used_ >> chunkBits) == entries_.size()) {
        entries_.push_back(std::make_unique_for_overwrite<EntryChunk>());
    }
    Entry& entry = entryAt(used_);
    entry.hash = hash;
    std::uint32_t held = 0;
    if (name.size() <= entry.bytes.size()) {
        std::copy(name.begin(), name.end(), entry.bytes.begin());
        held = static_cast<std::uint32_t>(name.size() + 1);
    } else {
        if (name.size() > std::numeric_limits<std::uint32_t>::max()) {
            throw std::length_error("a name of more than 4 GiB");
        }
        const char* bytes = keptNames_.keep(name);
        const auto length = static_cast<std::uint32_t>(name.size());
        std::memcpy(entry.bytes.data(), &bytes, sizeof bytes);
        std::memcpy(entry.bytes.data() + sizeof bytes, &length, sizeof length);
        held = keptName;
    }
    shards_[nameShard(hash)].push_back(static_cast<std::uint32_t>(used_));
    entry.bucketAndLength = static_cast<std::uint32_t>(at << lengthBits | held);
    buckets_[at] =
        name.size() > shortName
            ? Bucket{hash, used_, count << lengthBits | longName, place}
            : Bucket{words.head, words.tail, count << lengthBits | (name.size() + 1), place};
    ++used_;
}

void PartTally::clear() {
    used_ = 0;
    downloads_ = 0;
    keptNames_.clear();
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
    // The index waits for the first name, so that the thread that counts
    // into it is the one that makes it (and fills it with empty buckets).
    while (leastBuckets_ * 3 < names * 4) {
        leastBuckets_ *= 2;
    }
}

void PartTally::growIndex() {
    // At most half full after it grows, with the name to come, so that
    // probes stay short until the next.
    std::size_t size = leastBuckets_;
    while (size <= (used_ + 1) * 2) {
        size *= 2;
    }
    if (size > mostBuckets) {
        throw std::bad_alloc();  // an entry could not tell its bucket
    }
    const std::vector<Bucket> old = std::exchange(buckets_, std::vector<Bucket>(size));
    for (std::size_t i = 0; i < used_; ++i) {
        Entry& entry = entryAt(i);
        const Bucket& moved = old[entry.bucketAndLength >> lengthBits];
        const std::size_t at = emptyBucket(entry.hash);
        buckets_[at] = moved;
        entry.bucketAndLength =
            static_cast<std::uint32_t>(at << lengthBits | (entry.bucketAndLength & lengthMask));
    }
}

std::size_t PartTally::emptyBucket(std::uint64_t hash) const {
    const std::size_t mask = buckets_.size() - 1;
    std::size_t at = hash & mask;
    while (buckets_[at].countAndLength != 0) {
        at = (at + 1) & mask;
    }
    return at;
}

}  // namespace bramwick
