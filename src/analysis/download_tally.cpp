#include "analysis/download_tally.hpp"

#include <functional>
#include <utility>

#include "analysis/ranking_order.hpp"

namespace bramwick {

namespace {

std::uint64_t hashName(std::string_view name) {
    return std::hash<std::string_view>{}(name);
}

}  // namespace

void DownloadTally::recordDownload(std::string_view name) {
    if (!indexValid_) {
        rebuildIndex();
    }
    const std::uint64_t hash = hashName(name);
    Bucket* bucket = findBucket(name, hash);
    if (bucket->slotIndex != emptyBucket) {
        ++slots_[bucket->slotIndex].count;
        return;
    }
    if (entryCount_ < slots_.size()) {
        slots_[entryCount_] = TallyEntry{std::string(name), 1};
    } else {
        slots_.push_back(TallyEntry{std::string(name), 1});
    }
    *bucket = Bucket{hash, entryCount_};
    ++entryCount_;
    // Keep at most half the buckets in use, so that probes stay short.
    if (entryCount_ * 2 > buckets_.size()) {
        rebuildIndex();
    }
}

void DownloadTally::rankByCount() {
    std::vector<std::uint64_t> counts(entryCount_);
    for (std::size_t i = 0; i < entryCount_; ++i) {
        counts[i] = slots_[i].count;
    }
    const std::vector<std::size_t> order = rankingOrder(counts);
    std::vector<TallyEntry> ranked;
    ranked.reserve(slots_.size());
    for (std::size_t from : order) {
        ranked.push_back(std::move(slots_[from]));
    }
    for (std::size_t i = entryCount_; i < slots_.size(); ++i) {
        ranked.push_back(std::move(slots_[i]));
    }
    slots_ = std::move(ranked);
    indexValid_ = false;
}

const TallyEntry& DownloadTally::slot(std::size_t number) const {
    if (number == 0 || number > slots_.size()) {
        return unused_;
    }
    return slots_[number - 1];
}

TallyEntry& DownloadTally::slot(std::size_t number) {
    if (number > slots_.size()) {
        slots_.resize(number);
    }
    indexValid_ = false;
    return slots_.at(number - 1);
}

DownloadTally::Bucket* DownloadTally::findBucket(std::string_view name, std::uint64_t hash) {
    const std::size_t mask = buckets_.size() - 1;
    for (std::size_t i = hash & mask;; i = (i + 1) & mask) {
        Bucket& bucket = buckets_[i];
        if (bucket.slotIndex == emptyBucket ||
            (bucket.hash == hash && slots_[bucket.slotIndex].fileName == name)) {
            return &bucket;
        }
    }
}

// Indexes slots 1..entryCount in slot order, so that of two equal names (which
// only a rewrite in place can make) the first slot is the one found.
void DownloadTally::rebuildIndex() {
    std::size_t size = 16;
    while (size < entryCount_ * 4) {
        size *= 2;
    }
    buckets_.assign(size, Bucket{});
    for (std::size_t i = 0; i < entryCount_; ++i) {
        const std::uint64_t hash = hashName(slots_[i].fileName);
        Bucket* bucket = findBucket(slots_[i].fileName, hash);
        if (bucket->slotIndex == emptyBucket) {
            *bucket = Bucket{hash, i};
        }
    }
    indexValid_ = true;
}

}  // namespace bramwick
