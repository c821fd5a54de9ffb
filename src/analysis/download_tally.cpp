#include "analysis/download_tally.hpp"

#include <cstring>
#include <utility>

#include "analysis/ranking_order.hpp"

namespace bramwick {

namespace {

std::uint64_t load64(const char* bytes) {
    std::uint64_t word;
    std::memcpy(&word, bytes, sizeof word);
    return word;
}

std::uint64_t load32(const char* bytes) {
    std::uint32_t word;
    std::memcpy(&word, bytes, sizeof word);
    return word;
}

std::uint64_t mix(std::uint64_t value) {
    value *= 0xBF58476D1CE4E5B9ull;
    return value ^ (value >> 31);
}

// A hash for the index, inline and cheap for the short names it is mostly
// given (an 8.3 name is at most 12 bytes): a few loads that may overlap,
// each mixed in with a multiplication.
inline std::uint64_t hashName(std::string_view name) {
    const char* bytes = name.data();
    std::size_t length = name.size();
    std::uint64_t hash = mix(length + 0x9E3779B97F4A7C15ull);
    if (length >= 8) {
        for (; length > 8; bytes += 8, length -= 8) {
            hash = mix(hash ^ load64(bytes));
        }
        hash = mix(hash ^ load64(bytes + length - 8));
    } else if (length >= 4) {
        hash = mix(hash ^ (load32(bytes) | load32(bytes + length - 4) << 32));
    } else if (length > 0) {
        const auto byte = [bytes](std::size_t at) {
            return static_cast<std::uint64_t>(static_cast<unsigned char>(bytes[at]));
        };
        hash = mix(hash ^ (byte(0) | byte(length / 2) << 8 | byte(length - 1) << 16));
    }
    return hash ^ (hash >> 29);
}

// Byte-exact equality of two names of `length` bytes each, without a library
// call for the short ones.
inline bool sameBytes(const char* a, const char* b, std::size_t length) {
    if (length > 16) {
        return std::memcmp(a, b, length) == 0;
    }
    if (length >= 8) {
        return load64(a) == load64(b) && load64(a + length - 8) == load64(b + length - 8);
    }
    if (length >= 4) {
        return load32(a) == load32(b) && load32(a + length - 4) == load32(b + length - 4);
    }
    for (std::size_t i = 0; i < length; ++i) {
        if (a[i] != b[i]) {
            return false;
        }
    }
    return true;
}

std::uint32_t tagOf(std::uint64_t hash) {
    return static_cast<std::uint32_t>(hash >> 32);
}

}  // namespace

inline DownloadTally::Bucket* DownloadTally::findBucket(std::string_view name, std::uint64_t hash) {
    const std::size_t mask = buckets_.size() - 1;
    const std::uint32_t tag = tagOf(hash);
    for (std::size_t i = hash & mask;; i = (i + 1) & mask) {
        Bucket& bucket = buckets_[i];
        if (bucket.slot == 0) {
            return &bucket;
        }
        if (bucket.tag == tag) {
            const std::string& fileName = slots_[bucket.slot - 1].fileName;
            if (fileName.size() == name.size() &&
                sameBytes(fileName.data(), name.data(), name.size())) {
                return &bucket;
            }
        }
    }
}

void DownloadTally::recordDownload(std::string_view name) {
    if (!indexValid_) {
        rebuildIndex();
    }
    const std::uint64_t hash = hashName(name);
    Bucket* bucket = findBucket(name, hash);
    if (bucket->slot != 0) {
        ++slots_[bucket->slot - 1].count;
        return;
    }
    if (entryCount_ < slots_.size()) {
        slots_[entryCount_] = TallyEntry{std::string(name), 1};
    } else {
        slots_.push_back(TallyEntry{std::string(name), 1});
    }
    ++entryCount_;
    *bucket = Bucket{tagOf(hash), static_cast<std::uint32_t>(entryCount_)};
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

// Indexes slots 1..entryCount in slot order, so that of two equal names (which
// only a rewrite in place can make) the first slot is the one found.
void DownloadTally::rebuildIndex() {
    // Below half full, so that probes stay short.
    std::size_t size = 16;
    while (size <= entryCount_ * 2) {
        size *= 2;
    }
    buckets_.assign(size, Bucket{});
    for (std::size_t i = 0; i < entryCount_; ++i) {
        const std::uint64_t hash = hashName(slots_[i].fileName);
        Bucket* bucket = findBucket(slots_[i].fileName, hash);
        if (bucket->slot == 0) {
            *bucket = Bucket{tagOf(hash), static_cast<std::uint32_t>(i + 1)};
        }
    }
    indexValid_ = true;
}

}  // namespace bramwick
