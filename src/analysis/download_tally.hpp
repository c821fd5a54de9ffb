#pragma once
// The download tally: one entry per different file name, in the order in
// which the names first came, each with its download count.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace bramwick {

// A view of one entry: valid while the tally lives and is not recorded into.
struct TallyEntry {
    std::string_view fileName;
    std::uint64_t count = 0;
};

class DownloadTally {
  public:
    std::size_t entryCount() const { return entryCount_; }

    // Entry `index`, counted from 0 in the order in which the names first
    // came; `index` is below entryCount().
    TallyEntry entry(std::size_t index) const;

    // Counts one download of `name`: raises the count of the entry that holds
    // exactly these bytes, or adds the name as a new entry with count 1.
    void recordDownload(std::string_view name);
    // The same for `count` downloads at once (the tally of a part of the log
    // added to the whole, entry by entry).
    void recordDownloads(std::string_view name, std::uint64_t count);

    // Empties the tally, keeping its memory for the names to come.
    void clear();

  private:
    // A name of up to 16 bytes is held whole in its bucket, and a name's count
    // lives in its bucket alone, so that a download touches one bucket and no
    // slot; a longer name is compared with its slot.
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
    struct Slot {
        std::string fileName;
        std::size_t bucket = 0;  // where its count is
    };

    static NameKey keyOf(std::string_view name);
    Bucket* findBucket(std::string_view name, const NameKey& key, std::uint64_t hash);
    // Moves the buckets in use to an index at most half full.
    void growIndex();

    // Slots 1 to entryCount_ are in use; the ones beyond keep the memory of
    // names that clear() dropped.
    std::vector<Slot> slots_;
    std::size_t entryCount_ = 0;
    // Open addressing with linear probing, at most three quarters full.
    std::vector<Bucket> buckets_;
};

}  // namespace bramwick
