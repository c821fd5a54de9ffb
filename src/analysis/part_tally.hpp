#pragma once
// The tally of a part of the log, made for speed rather than size: every
// download of the scan is counted here first, and a part's names are then
// added to the whole DownloadTally a shard at a time.

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "analysis/name_hash.hpp"

namespace bramwick {

class PartTally {
  public:
    static constexpr std::size_t shardCount = nameShardCount;

    std::size_t entryCount() const { return used_; }
    // Entry `index`, counted from 0 in the order in which the names first came.
    std::string_view fileName(std::size_t index) const { return names_[index].name; }
    std::uint64_t count(std::size_t index) const { return buckets_[names_[index].bucket].count; }
    // Its name's hash, as name_hash.hpp gives it.
    std::uint64_t hash(std::size_t index) const { return names_[index].hash; }
    // The entries whose names fall in `shard`, in the order they first came.
    const std::vector<std::uint32_t>& shard(std::size_t number) const { return shards_[number]; }

    // Counts one download of `name`, or `count` of them.
    void recordDownload(std::string_view name) { recordDownloads(name, 1); }
    void recordDownloads(std::string_view name, std::uint64_t count);
    // Counts one download of each of `names`, in order: a block's names are
    // hashed and their buckets asked for first, so that the lookups do not
    // wait on memory one after another.
    void recordAll(std::span<const std::string_view> names);

    // Empties the tally, keeping its memory for the names to come.
    void clear();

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
    };
    struct Name {
        std::string name;
        std::size_t bucket = 0;
        std::uint64_t hash = 0;
    };

    void record(std::string_view name, const NameWords& words, std::uint64_t hash,
                std::uint64_t count);
    [[gnu::noinline]] void add(std::string_view name, const NameWords& words, std::uint64_t hash,
                               std::uint64_t count, std::size_t at);
    void growIndex();

    // Entries beyond the used_ ones keep the memory of names that clear() dropped.
    std::vector<Name> names_;
    std::size_t used_ = 0;
    // Open addressing with linear probing, at most three quarters full.
    std::vector<Bucket> buckets_;
    std::array<std::vector<std::uint32_t>, shardCount> shards_;
};

}  // namespace bramwick
