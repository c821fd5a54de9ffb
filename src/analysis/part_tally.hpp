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
#include <cstring>
#include <memory>
#include <span>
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
    // Entry `index`, counted from 0 in the order in which the names first
    // came. The name's bytes stay where they are until the tally is emptied.
    std::string_view fileName(std::size_t index) const;
    std::uint64_t count(std::size_t index) const {
        return bucketOf(index).countAndLength >> lengthBits;
    }
    // The earliest place at which its name was counted.
    std::uint64_t first(std::size_t index) const { return bucketOf(index).first; }
    // Its name's hash, as name_hash.hpp gives it.
    std::uint64_t hash(std::size_t index) const { return entryAt(index).hash; }
    // Asks for the memory that count() and first() of entry `index` read.
    void prefetch(std::size_t index) const { __builtin_prefetch(&bucketOf(index)); }
    // The entries whose names fall in `shard`, in the order they first came.
    const std::vector<std::uint32_t>& shard(std::size_t number) const { return shards_[number]; }

    // The downloads counted from now on take the places from `place` on,
    // one each in turn (from 0 at first, and on from where they were).
    void setNextPlace(std::uint64_t place) { nextPlace_ = place; }

    // Counts one download of `name`, or `count` of them at one place. The
    // scan counts a block's names together (recordAll); the tests, and the
    // tallies they build, one name at a time.
    void recordDownload(std::string_view name) { recordDownloads(name, 1); }
    void recordDownloads(std::string_view name, std::uint64_t count);
    // Counts one download of each of `names`, in order, each followed by
    // fieldPadding readable bytes: a name's bucket is asked for a few names
    // before its turn, so that the lookups do not wait on memory one after
    // another.
    void recordAll(std::span<const std::string_view> names) override;

    // Empties the tally, keeping its memory for the names to come; the
    // places go on.
    void clear();
    // Room for about `names` names: in the lists of the shards, taken at
    // once, and in the index, which the first name makes large enough to
    // hold them. Lists that grow as the names come leave small holes in the
    // heap between the blocks of the whole tally, which a scan that starts
    // again cannot use; an index that grows holds the old one beside it
    // while it does.
    void reserve(std::size_t names);

  private:
    // A name of up to 16 bytes is held whole in its bucket (its words and
    // its length), with its count, so that a download touches one bucket and
    // nothing else, and a hit is one compare and an increment. A longer
    // name's bucket holds its hash and its entry's number, and the name is
    // compared with the bytes that the entry shows.
    struct Bucket {
        std::uint64_t head = 0;
        std::uint64_t tail = 0;
        // The count above lengthBits (a part's downloads stay far below
        // 2^59); below them, the length + 1 of a name of up to 16 bytes or
        // longName, so 0 in an empty bucket alone.
        std::uint64_t countAndLength = 0;
        std::uint64_t first = 0;
    };
    static constexpr int lengthBits = 5;
    static constexpr std::uint32_t lengthMask = (std::uint32_t{1} << lengthBits) - 1;
    static constexpr std::size_t shortName = wordsNameLength;
    static constexpr std::uint64_t longName = shortName + 2;

    // What the whole tally reads of a name, ahead of its bucket: its hash,
    // and the name itself (most names are of 8.3 bytes) or where its bytes
    // are kept and how many. Its bucket above lengthBits, below them the
    // length + 1 of a name held here, or keptName.
    struct Entry {
        std::uint64_t hash;
        std::array<char, 12> bytes;
        std::uint32_t bucketAndLength;
    };
    static constexpr std::uint32_t keptName = lengthMask;
    static constexpr std::size_t mostBuckets = std::size_t{1} << (32 - lengthBits);
    // In chunks that never move, so that a name's view holds while names
    // are added.
    static constexpr int chunkBits = 10;
    static constexpr std::size_t chunkMask = (std::size_t{1} << chunkBits) - 1;
    using EntryChunk = std::array<Entry, std::size_t{1} << chunkBits>;

    // The bytes of the names too long for their entries, in blocks that
    // never move and that clear() keeps for the names to come.
    class KeptNames {
      public:
        // Where `name`'s bytes are now kept.
        const char* keep(std::string_view name);
        void clear() {
            block_ = 0;
            used_ = 0;
        }

      private:
        std::vector<std::vector<char>> blocks_;
        std::size_t block_ = 0;  // the block that names go into
        std::size_t used_ = 0;   // its bytes taken
    };

    Entry& entryAt(std::size_t index) { return (*entries_[index >> chunkBits])[index & chunkMask]; }
    const Entry& entryAt(std::size_t index) const {
        return (*entries_[index >> chunkBits])[index & chunkMask];
    }
    const Bucket& bucketOf(std::size_t index) const {
        return buckets_[entryAt(index).bucketAndLength >> lengthBits];
    }

    void record(std::string_view name, const NameWords& words, std::uint64_t hash,
                std::uint64_t count, std::uint64_t place);
    [[gnu::noinline]] void add(std::string_view name, const NameWords& words, std::uint64_t hash,
                               std::uint64_t count, std::uint64_t place, std::size_t at);
    void growIndex();
    // The first empty bucket from `hash` on, in an index with room.
    std::size_t emptyBucket(std::uint64_t hash) const;

    // Chunks beyond the used_ entries are kept for the names to come.
    std::vector<std::unique_ptr<EntryChunk>> entries_;
    std::size_t used_ = 0;
    KeptNames keptNames_;
    // Open addressing with linear probing, at most three quarters full.
    std::vector<Bucket> buckets_;
    std::size_t leastBuckets_ = 16;  // in the index once it is made
    std::array<std::vector<std::uint32_t>, shardCount> shards_;
    std::uint64_t nextPlace_ = 0;
    std::uint64_t downloads_ = 0;
};

inline std::string_view PartTally::fileName(std::size_t index) const {
    const Entry& entry = entryAt(index);
    const std::uint32_t length = entry.bucketAndLength & lengthMask;
    if (length != keptName) {
        return {entry.bytes.data(), length - 1};
    }
    const char* bytes = nullptr;
    std::uint32_t kept = 0;
    std::memcpy(&bytes, entry.bytes.data(), sizeof bytes);
    std::memcpy(&kept, entry.bytes.data() + sizeof bytes, sizeof kept);
    return {bytes, kept};
}

}  // namespace bramwick
