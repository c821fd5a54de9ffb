#include "analysis/download_tally.hpp"

#include <algorithm>
#include <cstring>
#include <utility>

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

std::uint64_t mixIn(std::uint64_t hash, std::uint64_t word) {
    return mix(hash ^ word);
}

// A name longer than 16 bytes is hashed whole, eight bytes at a time.
std::uint64_t longNameHash(std::string_view name) {
    const char* bytes = name.data();
    std::size_t length = name.size();
    std::uint64_t hash = mix(length + 0x9E3779B97F4A7C15ull);
    for (; length > 8; bytes += 8, length -= 8) {
        hash = mixIn(hash, load64(bytes));
    }
    return mixIn(hash, load64(bytes + length - 8));
}

std::uint64_t hashOf(std::string_view name, std::uint64_t head, std::uint64_t tail) {
    if (name.size() > 16) {
        return longNameHash(name);
    }
    const std::uint64_t hash = mixIn(mixIn(name.size() + 0x9E3779B97F4A7C15ull, head), tail);
    return hash ^ (hash >> 29);
}

}  // namespace

// The bytes of a name as two words, with overlapping loads where it has 4 to
// 16 bytes: together with the length they tell names of up to 16 bytes apart
// exactly. A longer name's words are its first and last eight bytes.
DownloadTally::NameKey DownloadTally::keyOf(std::string_view name) {
    const char* bytes = name.data();
    const std::size_t length = name.size();
    NameKey key;
    key.length = static_cast<std::uint32_t>(length);
    if (length >= 8) {
        key.head = load64(bytes);
        key.tail = load64(bytes + length - 8);
    } else if (length >= 4) {
        key.head = load32(bytes) | load32(bytes + length - 4) << 32;
    } else if (length > 0) {
        const auto byte = [bytes](std::size_t at) {
            return static_cast<std::uint64_t>(static_cast<unsigned char>(bytes[at]));
        };
        key.head = byte(0) | byte(length / 2) << 8 | byte(length - 1) << 16;
    }
    return key;
}

inline DownloadTally::Bucket* DownloadTally::findBucket(std::string_view name, const NameKey& key,
                                                        std::uint64_t hash) {
    const std::size_t mask = buckets_.size() - 1;
    for (std::size_t i = hash & mask;; i = (i + 1) & mask) {
        Bucket& bucket = buckets_[i];
        if (bucket.slot == 0) {
            return &bucket;
        }
        if (bucket.head == key.head && bucket.tail == key.tail && bucket.length == key.length &&
            (name.size() <= 16 || slots_[bucket.slot - 1].fileName == name)) {
            return &bucket;
        }
    }
}

TallyEntry DownloadTally::entry(std::size_t index) const {
    const Slot& slot = slots_[index];
    return TallyEntry{slot.fileName, buckets_[slot.bucket].count};
}

void DownloadTally::recordDownloads(std::string_view name, std::uint64_t count) {
    if (buckets_.empty()) {
        growIndex();
    }
    const NameKey key = keyOf(name);
    Bucket* bucket = findBucket(name, key, hashOf(name, key.head, key.tail));
    if (bucket->slot != 0) {
        bucket->count += count;
        return;
    }
    const auto at = static_cast<std::size_t>(bucket - buckets_.data());
    if (entryCount_ < slots_.size()) {
        slots_[entryCount_].fileName.assign(name);  // in the string's own memory
        slots_[entryCount_].bucket = at;
    } else {
        slots_.push_back(Slot{std::string(name), at});
    }
    ++entryCount_;
    *bucket =
        Bucket{key.head, key.tail, key.length, static_cast<std::uint32_t>(entryCount_), count};
    if (entryCount_ * 4 > buckets_.size() * 3) {
        growIndex();
    }
}

void DownloadTally::recordDownload(std::string_view name) {
    recordDownloads(name, 1);
}

void DownloadTally::clear() {
    for (Slot& slot : slots_) {
        slot.fileName.clear();
    }
    entryCount_ = 0;
    std::fill(buckets_.begin(), buckets_.end(), Bucket{});
}

void DownloadTally::growIndex() {
    std::size_t size = 16;
    while (size <= entryCount_ * 2) {
        size *= 2;
    }
    const std::vector<Bucket> old = std::exchange(buckets_, std::vector<Bucket>(size));
    for (std::size_t i = 0; i < entryCount_; ++i) {
        Slot& slot = slots_[i];
        const std::string_view name = slot.fileName;
        const NameKey key = keyOf(name);
        Bucket* bucket = findBucket(name, key, hashOf(name, key.head, key.tail));
        *bucket = old[slot.bucket];
        slot.bucket = static_cast<std::size_t>(bucket - buckets_.data());
    }
}

}  // namespace bramwick
