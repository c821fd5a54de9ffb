#pragma once
// The download tally: one slot per different file name, in the order in which
// the names first came, each with its download count; ranked once by count.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace bramwick {

struct TallyEntry {
    std::string fileName;
    std::uint64_t count = 0;
};

class DownloadTally {
  public:
    // Slots 1 to this number are in use.
    std::size_t entryCount() const { return entryCount_; }

    // Counts one download of `name`: raises the count of the slot that holds
    // exactly these bytes, or puts the name in the next free slot with count 1.
    void recordDownload(std::string_view name);
    // The same for `count` downloads at once (the tally of a part of the log
    // added to the whole, slot by slot).
    void recordDownloads(std::string_view name, std::uint64_t count);

    // Empties the tally, keeping its memory for the names to come.
    void clear();

    // Puts the counts in the slots now, as the first look at a slot would,
    // so that a tally made on one thread costs another little to read.
    void settleCounts() const { syncCounts(); }

    // Orders the slots in use by count, highest first, ties in the order that
    // the pass-by-pass exchange ranking gives.
    void rankByCount();

    // Slot `number`, counted from 1. A slot above entryCount reads as an empty
    // name with count 0.
    const TallyEntry& slot(std::size_t number) const;
    // Writable access, for rewriting names in place; a slot that was never
    // filled is made, empty, on the way.
    TallyEntry& slot(std::size_t number);

  private:
    // A name of up to 16 bytes is held whole in its bucket, and its count is
    // raised there, so that a download touches one bucket and no slot; a
    // longer name is compared with its slot.
    struct NameKey {
        std::uint64_t head = 0;
        std::uint64_t tail = 0;
        std::uint32_t length = 0;
    };
    struct Bucket {
        std::uint64_t head = 0;
        std::uint64_t tail = 0;
        std::uint32_t length = 0;
        std::uint32_t slot = 0;  // counted from 1; 0 for an empty bucket
        std::uint64_t count = 0;
    };

    static NameKey keyOf(std::string_view name);
    Bucket* findBucket(std::string_view name, const NameKey& key, std::uint64_t hash);
    void rebuildIndex();
    // Copies the buckets' counts into their slots.
    void syncCounts() const;

    // May hold empty slots beyond entryCount_. While the index is valid, the
    // counts of the slots it holds are its buckets' and reach the slots when
    // they are looked at.
    mutable std::vector<TallyEntry> slots_;
    mutable bool countsInSlots_ = true;
    std::size_t entryCount_ = 0;
    // Open addressing with linear probing, at most three quarters full.
    std::vector<Bucket> buckets_;
    // Rebuilt before the next lookup once slots were reordered or handed out writable.
    bool indexValid_ = false;
    TallyEntry unused_;  // what a slot that was never filled reads as
};

}  // namespace bramwick
