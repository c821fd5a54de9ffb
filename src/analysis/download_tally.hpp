#pragma once
// The download tally: one entry per different file name, in the order in
// which the names first came, each with its download count. Downloads are
// counted in a PartTally, a part of the log at a time, and the parts added
// here; or, on one thread, straight in as the scan's sink.

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string_view>
#include <utility>
#include <vector>

#include "analysis/download_sink.hpp"
#include "analysis/name_hash.hpp"
#include "analysis/part_tally.hpp"

namespace bramwick {

// A view of one entry: valid while the tally lives and is not recorded into.
struct TallyEntry {
    std::string_view fileName;
    std::uint64_t count = 0;
};

class DownloadTally final : public DownloadSink {
  public:
    DownloadTally();
    ~DownloadTally();
    DownloadTally(DownloadTally&& other) noexcept;
    DownloadTally& operator=(DownloadTally&& other) noexcept;

    // The names are spread by their hash over this many shards, each with
    // entries and an index of its own, so that tallies can be added together
    // a shard at a time on several threads.
    static constexpr std::size_t shardCount = nameShardCount;

    // The different names counted.
    std::size_t entryCount() const;

    // Entry `index`, counted from 0 in the order in which the names first
    // came, once settleOrder() has put them in it; `index` is below
    // entryCount().
    TallyEntry entry(std::size_t index) const;
    // The counts of all entries, in the same order: cheaper than entry() one
    // by one where a large tally is mostly out of the cache.
    std::vector<std::uint64_t> counts() const;
    // The entries whose counts reach the `places`-th highest (all of them
    // where there are no more), in the order in which their names first
    // came: found where they lie, with no order of every entry made.
    std::vector<TallyEntry> entriesReaching(std::size_t places) const;
    // Finds the entries of shard `shard` that reach its own `places`-th
    // highest count, which entriesReaching(places) then takes as they are,
    // until the shard is added to: the shards may be looked through at once,
    // on different threads. Memory that runs short leaves the shard for
    // entriesReaching() to look through itself.
    void findReaching(std::size_t shard, std::size_t places) noexcept;

    // Empties the tally, keeping its memory for the names to come.
    void clear();

    // Adds the entries of `part` that fall in `shard`: their counts, and
    // their earliest places, which order the entries. Parts may be added in
    // any order; different shards may be added to at once, on different
    // threads, and settled so. Until settleOrder(), the entries added are not
    // yet among those that entryCount() and entry() give.
    void addShard(const PartTally& part, std::size_t shard);
    // The same for every shard at once.
    void add(const PartTally& part);
    // Adds `part` while other threads add theirs, and never waits for them:
    // each shard is combined by one thread at a time, and a shard that
    // another thread is combining is handed a copy of the part's entries in
    // it, which that thread combines before it lets the shard go. Once every
    // call has returned, all that was deferred is combined. Threads that
    // begin at different `firstShard`s meet less.
    void addConcurrently(const PartTally& part, std::size_t firstShard);
    // Counts one download of each of `names` straight in, each followed by
    // fieldPadding readable bytes, at places from the last one it gave on
    // (from 0 once the tally is emptied): a scan on one thread past the
    // names that a part holds, whose second lookup of each name would miss
    // the cache where there are many. Each name's bucket, and then its
    // entry, are asked for a few names before its turn.
    void recordAll(std::span<const std::string_view> names) override;
    // The downloads that recordAll() counts from now on take the places
    // from `place` on: after those of a part added before them.
    void setNextPlace(std::uint64_t place) { recorded_ = place; }
    // A place after the earliest place of every entry: a part counted from
    // there on comes after everything added so far. The scan plans its
    // places itself; the tests build tallies part by part with this.
    std::uint64_t nextPlace() const;
    // Puts every entry in its place in the order of first appearance, for
    // entry() and counts(): what a listing of every name needs, and a run
    // does not.
    void settleOrder();
    // Gives back the memory of the index by which names are looked up, once
    // no more are to come (the ranking and a listing take it); a name
    // added later builds it again.
    void releaseIndex();

  private:
    // A name of up to 16 bytes is held in its entry; a longer one in the
    // shard's store of long names, the entry holding where and its length.
    // Half a line, so that no entry crosses into the next.
    struct alignas(32) Entry {
        std::array<char, 16> bytes{};
        std::uint64_t count = 0;
        // Where the name first came, which orders the entries: a place
        // counts downloads, far below 2^59.
        std::uint64_t first : 59 = 0;
        // The length of a name held here, or longLength.
        std::uint64_t length : 5 = 0;
    };
    static_assert(sizeof(Entry) == 32);
    static constexpr std::uint64_t longLength = 31;
    struct Bucket {
        std::uint32_t tag = 0;    // bits of the hash, to pass over most others unread
        std::uint32_t entry = 0;  // counted from 1; 0 for an empty bucket
    };

    // What a lookup found: the entry, and whether the lookup made it.
    struct Found {
        Entry& entry;
        bool made;
    };

    class Shard {
      public:
        // The entry of `name`, made with count 0 and `first` if there is none.
        Found find(std::string_view name, std::uint64_t hash, std::uint64_t first);
        // The same for a name whose words are `words`, compared by them when
        // it has up to 16 bytes.
        Found find(std::string_view name, const NameWords& words, std::uint64_t hash,
                   std::uint64_t first);
        std::size_t size() const { return size_; }
        Entry& at(std::size_t index) {
            return (*chunks_[index / chunkEntries])[index % chunkEntries];
        }
        const Entry& at(std::size_t index) const {
            return (*chunks_[index / chunkEntries])[index % chunkEntries];
        }
        static std::string_view nameOf(const Entry& entry);
        static std::size_t lengthOf(const Entry& entry);
        void clear();
        // Makes the entry's earliest place `first` when that is earlier.
        void placeEarlier(Entry& entry, std::uint64_t first);
        // The index of the entry at `rank` in the order of earliest places,
        // and its earliest place, once settle() has made that order.
        std::size_t ranked(std::size_t rank) const {
            return ordered_ ? rank : settled_[rank].index;
        }
        std::uint64_t rankedFirst(std::size_t rank) const {
            return ordered_ ? at(rank).first : settled_[rank].first;
        }
        void settle();
        // The order that settle() made is in the whole's order_: its memory
        // is given back.
        void placed();
        bool isPlaced() const { return orderState_ == Order::Placed; }
        void releaseIndex() { buckets_ = std::vector<Bucket>(); }
        // The entries that reach the `places`-th highest count here, found
        // now, or as findReaching() found them.
        std::vector<std::uint32_t> reaching(std::size_t places) const;
        const std::vector<std::uint32_t>* foundReaching(std::size_t places) const {
            return reachingFor_ == places ? &reaching_ : nullptr;
        }
        void keepReaching(std::size_t places, std::vector<std::uint32_t> found) {
            reaching_ = std::move(found);
            reachingFor_ = places;
        }
        void forgetReaching() {
            reaching_ = std::vector<std::uint32_t>();
            reachingFor_ = 0;
        }
        // Room in the index for `more` names, so that it does not move while they come.
        void reserve(std::size_t more);
        // Asks for the memory that a lookup of `hash` reads first, and then
        // the entry that its bucket names, ahead of the lookup.
        void prefetchBucket(std::uint64_t hash) const;
        void prefetchEntry(std::uint64_t hash) const;

      private:
        // The entry of a name of `name.size()` bytes for which same(entry)
        // holds, made if there is none.
        template <class Same>
        Found findWhere(std::string_view name, std::uint64_t hash, std::uint64_t first, Same same);

        // Entries in chunks, so that a growing tally never copies them and
        // holds no more than one chunk it does not use.
        static constexpr std::size_t chunkEntries = 256;
        static constexpr std::size_t longNameBlock = 64 * 1024;

        Entry& append(std::string_view name, std::uint64_t first);
        void growIndex(std::size_t names);

        std::vector<std::unique_ptr<std::array<Entry, chunkEntries>>> chunks_;
        std::size_t size_ = 0;
        // Open addressing with linear probing, at most three quarters full.
        std::vector<Bucket> buckets_;
        std::vector<std::vector<char>> longNames_;
        std::size_t longNamesUsed_ = 0;  // bytes of the last block in use
        std::size_t longBlocksUsed_ = 0;
        // Whether the entries stand in the order of their earliest places
        // (as when the parts come in the log's order); if not, that order
        // once settled.
        bool ordered_ = true;
        std::uint64_t lastFirst_ = 0;
        // The entries' earliest places beside their indices, so that neither
        // the sort nor the merge of the shards goes to the entries.
        struct Settled {
            std::uint64_t first;
            std::uint32_t index;
        };
        std::vector<Settled> settled_;
        // Where the order of the entries as they are stands: nowhere yet,
        // in settled_, or in the whole's order_ (settled_ given back).
        enum class Order : std::uint8_t { Unsettled, Settled, Placed };
        Order orderState_ = Order::Unsettled;
        // What findReaching() found, and for how many places (0: nothing).
        std::vector<std::uint32_t> reaching_;
        std::size_t reachingFor_ = 0;
    };

    // The entry that order_ holds `place` for.
    const Entry& entryAt(std::uint64_t place) const;

    struct DeferredPart;
    class Combining;
    // Combines into shard `shard` what was deferred to it, `own`'s entries
    // first if given, unless another thread holds the shard; true if `own`'s
    // were combined.
    bool combineIfFree(std::size_t shard, const PartTally* own);
    template <class Entries>
    static void combine(Shard& into, const Entries& from);

    std::array<Shard, shardCount> shards_;
    // Apart from the shards, so that a tally can be moved.
    std::unique_ptr<std::array<Combining, shardCount>> combining_;
    // The entries in order of first appearance: shard in the top bits, index
    // in the shard below.
    std::vector<std::uint64_t> order_;
    // The next place that recordAll() gives.
    std::uint64_t recorded_ = 0;
};

}  // namespace bramwick
