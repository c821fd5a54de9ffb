#pragma once
// The tally of a part of the log, made for speed rather than size: every
// download of the scan is counted here first, and a part's names are then
// added to the whole DownloadTally a shard at a time. Each download takes a
// place in the log's order, and each name keeps its earliest: a part may
// count pieces of the log in any order, and the parts may be added in any
// order, and the names still come out in the order they first came.

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "analysis/download_sink.hpp"
#include "analysis/name_hash.hpp"

namespace bramwick {

class PartTally final : public DownloadSink {
  public:
    static constexpr std::size_t shardCount = nameShardCount;

    std::size_t entryCount() const { return used_; }
    // The downloads counted since the tally was last emptied.
    std::uint64_t downloadCount() const { return downloads_; }
    // Entry `index`, counted from 0 in the order in which the names first came.
    std::string_view fileName(std::size_t index) const { return names_[index].name; }
    std::uint64_t count(std::size_t index) const { return buckets_[names_[index].bucket].count; }
    // The earliest place at which its name was counted.
    std::uint64_t first(std::size_t index) const { return buckets_[names_[index].bucket].first; }
    // Its name's hash, as name_hash.hpp gives it.
    std::uint64_t hash(std::size_t index) const { return names_[index].hash; }
    // Asks for the memory that count() and first() of entry `index` read.
    void prefetch(std::size_t index) const { __builtin_prefetch(&buckets_[names_[index].bucket]); }
    // The entries whose names fall in `shard`, in the order they first came.
    const std::vector<std::uint32_t>& shard(std::size_t number) const { return shards_[number]; }

    // The downloads counted from now on take the places from `place` on,
    // one each in turn (from 0 at first, and on from where they were).
    void placeFrom(std::uint64_t place) { nextPlace_ = place; }

    // Counts one download of `name`, or `count` of them at one place. The
    // scan counts a block's names together (recordAll); the tests, and the
    // tallies they build, one name at a time.
    void recordDownload(std::string_view name) { recordDownloads(name, 1); }
    void recordDownloads(std::string_view name, std::uint64_t count);
    // Counts one download of each of `names`, in order: a block's names are
    // hashed and their buckets asked for first, so that the lookups do not
    // wait on memory one after another.
    void recordAll(std::span<const std::string_view> names) override;

    // Empties the tally, keeping its memory for the names to come; the
    // places go on.
    void clear();
    // Room in the lists of the shards for about `names` names, taken at
    // once: lists that grow as the names come leave small holes in the heap
    // between the blocks of the whole tally, which a scan that starts again
    // cannot use.
    void reserve(std::size_t names);

  private:
    // A name of up to 16 bytes is held whole in its bucket, with its count, so
    // that a download touches one bucket and nothing else; a longer name is
    // compared with its entry.
    struct Bucket {
        std::uint64_t head = 0;
        std::uint64_t tail = 0;
        std::uint32_t length = 0;
        std::uint32_t entry = 0;  // counted from 1; 0 for an empty bucket
        std::uint64_t count = 0;
        std::uint64_t first = 0;
    };
    struct Name {
        std::string name;
        std::size_t bucket = 0;
        std::uint64_t hash = 0;
    };

    void record(std::string_view name, const NameWords& words, std::uint64_t hash,
                std::uint64_t count, std::uint64_t place);
    [[gnu::noinline]] void add(std::string_view name, const NameWords& words, std::uint64_t hash,
                               std::uint64_t count, std::uint64_t place, std::size_t at);
    void growIndex();
    // The first empty bucket from `hash` on, in an index with room.
    std::size_t emptyBucket(std::uint64_t hash) const;

    // Entries beyond the used_ ones keep the memory of names that clear() dropped.
    std::vector<Name> names_;
    std::size_t used_ = 0;
    // Open addressing with linear probing, at most three quarters full.
    std::vector<Bucket> buckets_;
    std::array<std::vector<std::uint32_t>, shardCount> shards_;
    std::uint64_t nextPlace_ = 0;
    std::uint64_t downloads_ = 0;
};

}  // namespace bramwick
