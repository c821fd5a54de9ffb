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
    // Small, so that the index of a long tail of rare names stays in the cache.
    struct Bucket {
        std::uint32_t tag = 0;   // the high half of the name's hash
        std::uint32_t slot = 0;  // counted from 1; 0 for an empty bucket
    };

    Bucket* findBucket(std::string_view name, std::uint64_t hash);
    void rebuildIndex();

    std::vector<TallyEntry> slots_;  // may hold empty slots beyond entryCount_
    std::size_t entryCount_ = 0;
    // Open addressing with linear probing, at most half full.
    std::vector<Bucket> buckets_;
    // Rebuilt before the next lookup once slots were reordered or handed out writable.
    bool indexValid_ = false;
    TallyEntry unused_;  // what a slot that was never filled reads as
};

}  // namespace bramwick
