#pragma once
// The log's first bytes, read before the scan counts any: a log whose lines
// end in LF alone is refused on them before a mark is shown, and a log read
// from start to end (a pipe) is scanned from them, never read twice.

#include <cstddef>
#include <cstdint>
#include <exception>
#include <span>
#include <vector>

#include "platform/file_system.hpp"

namespace bramwick {

// Reads as the log it holds the start of: the held bytes first, then the
// rest of the log by its own read().
class LogStart final : public ReadableFile {
  public:
    // Reads `log` until its line ends are told: to its first CR LF, a
    // Ctrl-Z, its end or lfCheckLength bytes, at offsets from 0 where
    // `atOffsets` (the log the threads share), else by read(). A read that
    // fails (or finds the log cut short) ends them, its failure held for
    // read().
    LogStart(ReadableFile& log, bool atOffsets);

    // The held bytes have lines that end in LF alone. Never after a failed
    // read: the failure is what the scan is to report.
    bool lineFeedsOnly() const;
    // read() gives the held bytes, then the failure that ended them.
    bool failed() const { return failure_ != nullptr; }

    std::size_t read(std::span<char> buffer) override;
    // The log is its opener's to close.
    void close() override {}
    // Read from start to end, yet as long as the log, for the check at its end.
    std::uint64_t sizeWhenOpened() const override { return log_.sizeWhenOpened(); }
    std::uint64_t currentSize() const override { return log_.currentSize(); }

  private:
    void hold(bool atOffsets);

    ReadableFile& log_;
    std::vector<char> held_;
    std::size_t count_ = 0;   // held_[0, count_) came from the log
    std::size_t served_ = 0;  // of those, given out by read()
    bool ended_ = false;      // the log's end came right after them
    std::exception_ptr failure_;
};

}  // namespace bramwick
