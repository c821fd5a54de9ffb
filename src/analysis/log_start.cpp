#include "analysis/log_start.hpp"

#include <algorithm>

#include "analysis/lf_only_text.hpp"
#include "analysis/scan_stretch.hpp"
#include "textio/byte_scan.hpp"

namespace bramwick {

LogStart::LogStart(ReadableFile& log, bool atOffsets) : log_(log), held_(lfCheckLength) {
    hold(atOffsets);
    // As a failed read of the threads' pieces is, one at offsets is made
    // again from the start: a failure that lasts is met again.
    if (atOffsets && failed()) {
        count_ = 0;
        failure_ = nullptr;
        hold(atOffsets);
    }
}

void LogStart::hold(bool atOffsets) {
    try {
        while (count_ < held_.size()) {
            const std::span<char> room = std::span(held_).subspan(count_);
            const std::size_t count = atOffsets ? log_.readAt(room, count_) : log_.read(room);
            if (count == 0) {
                checkNotShrunk(log_, count_);
                ended_ = true;
                return;
            }
            const std::size_t before = count_;
            count_ += count;
            // The text ends at a Ctrl-Z, and what a pipe sends after it may
            // never come; a CR LF tells the line ends at once, and the scan
            // shows the marks of a slow pipe as its lines come.
            const std::size_t textEnd = findByte(held_.data(), before, count_, 0x1A);
            if (textEnd < count_ ||
                findCrLf(held_.data(), std::max<std::size_t>(before, 1), textEnd) < textEnd) {
                return;
            }
        }
    } catch (...) {
        failure_ = std::current_exception();
    }
}

bool LogStart::lineFeedsOnly() const {
    return !failed() && endsLinesInLineFeedsAlone(std::span(held_).first(count_));
}

std::size_t LogStart::read(std::span<char> buffer) {
    if (served_ < count_) {
        const std::size_t count = std::min(buffer.size(), count_ - served_);
        std::copy_n(held_.data() + served_, count, buffer.data());
        served_ += count;
        return count;
    }
    if (failure_) {
        std::rethrow_exception(failure_);
    }
    return ended_ ? 0 : log_.read(buffer);
}

}  // namespace bramwick
