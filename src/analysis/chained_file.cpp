/*
 * Serves reads from spans in memory and then from the file behind them, or raises a failure kept
 * from an earlier read.
 */
#include "analysis/chained_file.hpp"

#include <algorithm>

namespace bramwick {

std::size_t ChainedFile::read(std::span<char> buffer) {
    while (part_ < parts_.size()) {
        std::span<const char>& part = parts_[part_];
        if (part.empty()) {
            ++part_;
            continue;
        }
        // A read stops at its part's end, so a short count does not mean the end of the file.
        const std::size_t count = std::min(part.size(), buffer.size());
        std::copy_n(part.data(), count, buffer.data());
        part = part.subspan(count);
        return count;
    }
    return rest_ != nullptr ? rest_->read(buffer) : 0;
}

std::size_t FailedRead::read(std::span<char> /*buffer*/) {
    if (failure_.valid()) {
        // Taking the result empties the future, so the failure is raised once and later reads give
        // 0.
        failure_.get();
    }
    return 0;
}

}  // namespace bramwick
