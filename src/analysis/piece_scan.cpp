#include "analysis/piece_scan.hpp"

#include <algorithm>
#include <array>
#include <condition_variable>
#include <exception>
#include <limits>
#include <memory>
#include <mutex>
#include <new>
#include <optional>
#include <system_error>
#include <vector>

#include "analysis/part_tally.hpp"
#include "analysis/scan_kernel.hpp"
#include "analysis/scan_stretch.hpp"
#include "platform/worker_thread.hpp"
#include "textio/input_file.hpp"

namespace bramwick {

namespace {

// What the scan of a stretch of the log found.
struct RangeScan {
    PartTally tally;
    std::uint64_t marks = 0;
    // Where the field that ran on past the stretch began (an offset in the
    // log): neither it nor anything after it is counted.
    std::optional<std::uint64_t> overrun;
};

// A piece of the log: from the first line end in its own stretch of
// pieceSize bytes to the first line end after that stretch, read and scanned
// by one thread. A piece whose stretch holds no line end is empty: the piece
// before it runs on over it.
struct Piece {
    std::uint64_t start = 0;  // offsets in the log of the bytes scanned
    std::uint64_t end = 0;
    bool empty = false;
    bool endOfLog = false;  // the end of the file, or a Ctrl-Z, is in it
    RangeScan scan;
    LineEndLook look;  // at its bytes
    // A read that failed, or memory that ran short: the log is to be read
    // again from its start, field by field.
    std::exception_ptr failure;
    // Where the ends of the piece are looked for, and where it is read.
    std::vector<char> window;
    std::vector<char> block;
    ScanKernel kernel{inputBlockSize};
};

constexpr std::size_t windowSize = 64 * 1024;

// The pieces of a log: stretches of `pieceSize` bytes over the `logSize`
// bytes that it had when it was opened.
struct PiecePlan {
    std::size_t pieceSize = 0;
    std::uint64_t logSize = 0;

    std::uint64_t pieceCount() const {
        return std::max<std::uint64_t>(1, (logSize + pieceSize - 1) / pieceSize);
    }
};

// How far past its stretch a piece may look for the line end that ends it:
// a line longer than that is read field by field.
std::uint64_t reachFor(std::size_t pieceSize) {
    return std::max<std::size_t>(pieceSize, 4096);
}

// What a look for a line end found: just after the first CR LF whose LF is
// at `from` or later and before `limit`; or else the end of the log, or a
// read that failed (at `stopped`).
struct LineEnd {
    std::optional<std::uint64_t> at;
    bool atEnd = false;
    std::exception_ptr failure;
    std::uint64_t stopped = 0;
};

// Reads from `from - 1` on, a little at first and more each time, in the
// piece's window.
LineEnd findLineEnd(ReadableFile& log, std::vector<char>& window, std::uint64_t from,
                    std::uint64_t limit) {
    LineEnd found;
    std::uint64_t offset = from - 1;  // of window[0]: the CR before an LF at `from`
    std::size_t kept = 0;             // bytes of window[0, kept) carried from the last read
    for (std::size_t step = 4096; offset + kept < limit; step = std::min(step * 2, windowSize)) {
        std::size_t count = 0;
        try {
            count = log.readAt(
                std::span(window.data() + kept, static_cast<std::size_t>(std::min<std::uint64_t>(
                                                    step, limit - offset - kept))),
                offset + kept);
        } catch (...) {
            found.failure = std::current_exception();
            found.stopped = offset + kept;
            return found;
        }
        if (count == 0) {
            found.atEnd = true;
            return found;
        }
        const std::size_t length = kept + count;
        if (const std::size_t lineFeed = findCrLf(window.data(), 1, length); lineFeed < length) {
            found.at = offset + lineFeed + 1;
            return found;
        }
        // The last byte may be the CR of an LF that the next read brings.
        window[0] = window[length - 1];
        offset += length - 1;
        kept = 1;
    }
    found.stopped = limit;
    return found;
}

// Scans the log from a line end on, to `limit` or the end of the log
// (`logEnds`), or to the failure that comes there.
void scanRange(ReadableFile& log, std::uint64_t start, std::uint64_t limit, bool logEnds,
               const std::exception_ptr& failure, Piece& piece) {
    RangeScan& scan = piece.scan;
    scan.tally.clear();
    piece.look = LineEndLook{};
    piece.kernel.restart();
    const StretchScanned scanned = scanStretch(log, start, logEnds ? noLimit : limit, piece.block,
                                               piece.kernel, scan.tally, piece.look, [] {});
    if (!scanned.textEnded && failure) {
        std::rethrow_exception(failure);
    }
    scan.marks = piece.kernel.takeMarks();
    scan.overrun = !scanned.textEnded && piece.kernel.inField()
                       ? std::optional(piece.kernel.fieldStart())
                       : std::nullopt;
    piece.endOfLog = scanned.textEnded;
    piece.end = scanned.end;
}

// Reads and scans piece `number`. Raises nothing: a failure, a read's or a
// want of memory, waits in the piece to be raised in its turn.
void fillPiece(ReadableFile& log, const PiecePlan& plan, std::uint64_t number, Piece& piece) {
    piece.empty = false;
    piece.endOfLog = false;
    piece.failure = nullptr;
    const std::uint64_t stretch = number * plan.pieceSize;
    const std::uint64_t stretchEnd = stretch + plan.pieceSize;
    std::uint64_t start = 0;
    if (number > 0) {
        const LineEnd first = findLineEnd(log, piece.window, stretch - 1, stretchEnd);
        if (first.failure) {
            piece.failure = first.failure;
            return;
        }
        piece.empty = !first.at;
        if (piece.empty) {
            piece.endOfLog = first.atEnd;
            piece.scan.tally.clear();  // counted all the same, as nothing
            return;
        }
        start = *first.at;
    }
    piece.start = start;
    const LineEnd last = findLineEnd(
        log, piece.window, std::min(stretchEnd, std::max<std::uint64_t>(plan.logSize, 1)) - 1,
        stretchEnd + reachFor(plan.pieceSize));
    const std::uint64_t limit = last.at      ? *last.at
                                : last.atEnd ? std::numeric_limits<std::uint64_t>::max()
                                             : last.stopped;
    try {
        scanRange(log, start, limit, last.atEnd, last.failure, piece);
    } catch (...) {
        piece.failure = std::current_exception();
        return;
    }
    if (!last.at && !last.atEnd && !piece.endOfLog && !piece.scan.overrun) {
        // No line end within reach, and a field ended just where the look
        // stopped: the next one begins there.
        piece.scan.overrun = limit;
    }
}

// Pieces from number 1 on, read and scanned by worker threads while the
// calling thread takes them in order; the tallies of the pieces it counts
// are added to the whole by the workers too, a shard at a time, each shard
// taking the pieces in order. A piece's slot is filled again once every
// shard has taken its tally.
class PieceWorkers {
  public:
    // The pieces of the plan are read, no others.
    PieceWorkers(ReadableFile& log, const PiecePlan& plan, std::span<Piece> slots,
                 std::size_t threads, DownloadTally& tally)
        : log_(log),
          plan_(plan),
          pieceCount_(plan.pieceCount()),
          slots_(slots),
          tally_(tally),
          filled_(slots.size(), 0) {
        added_.fill(1);
        threads_.reserve(threads);
        for (std::size_t i = 0; i < threads; ++i) {
            try {
                threads_.emplace_back([this] { serve(); });
            } catch (const std::system_error&) {
                break;  // a system short of threads gets the work done with fewer
            } catch (const std::bad_alloc&) {
                break;  // or short of memory for one
            }
        }
    }

    // Lets the work under way be finished; no other is begun.
    ~PieceWorkers() {
        {
            const std::lock_guard lock(mutex_);
            stopping_ = true;
        }
        changed_.notify_all();
        threads_.clear();  // each waits for its work to end
    }

    PieceWorkers(const PieceWorkers&) = delete;
    PieceWorkers& operator=(const PieceWorkers&) = delete;

    // Piece `number`, read and scanned: by this thread if there are no
    // others to do it. The marks so far are shown before any wait.
    const Piece& take(std::uint64_t number, ScanProgress& progress) {
        Piece& piece = slotOf(number);
        if (threads_.empty()) {
            fillPiece(log_, plan_, number, piece);
            return piece;
        }
        std::unique_lock lock(mutex_);
        if (filled_[indexOf(number)] != number) {
            lock.unlock();
            progress.showMarks();
            lock.lock();
            changed_.wait(lock, [&] { return filled_[indexOf(number)] == number; });
        }
        return piece;
    }

    // Counts piece `number`, the one taken last, in the tally.
    void count(std::uint64_t number) {
        if (threads_.empty()) {
            tally_.add(slotOf(number).scan.tally, number);
            added_.fill(number + 1);
            return;
        }
        {
            const std::lock_guard lock(mutex_);
            counted_ = number;
        }
        changed_.notify_all();
    }

    // Waits until the tallies of the pieces counted are in the whole.
    void finishCounting() {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [this] { return failure_ || oldestInUse() > counted_; });
        if (failure_) {
            std::rethrow_exception(failure_);
        }
    }

  private:
    std::size_t indexOf(std::uint64_t number) const {
        return static_cast<std::size_t>((number - 1) % slots_.size());
    }
    Piece& slotOf(std::uint64_t number) { return slots_[indexOf(number)]; }

    std::uint64_t oldestInUse() const { return *std::min_element(added_.begin(), added_.end()); }

    // A shard that can take the next piece's tally, or shardCount.
    std::size_t shardToAdd() const {
        for (std::size_t shard = 0; shard < DownloadTally::shardCount; ++shard) {
            if (!adding_[shard] && added_[shard] <= counted_) {
                return shard;
            }
        }
        return DownloadTally::shardCount;
    }

    bool pieceToFill() const {
        return nextNumber_ < pieceCount_ && nextNumber_ < oldestInUse() + slots_.size();
    }

    // Adds to `shard` every piece counted that it has not taken yet.
    void addShard(std::unique_lock<std::mutex>& lock, std::size_t shard) {
        adding_[shard] = true;
        const std::uint64_t first = added_[shard];
        const std::uint64_t last = counted_;
        lock.unlock();
        std::exception_ptr failure;
        try {
            for (std::uint64_t number = first; number <= last; ++number) {
                tally_.addShard(slotOf(number).scan.tally, shard, number);
            }
        } catch (...) {
            failure = std::current_exception();  // no memory for the whole
        }
        lock.lock();
        adding_[shard] = false;
        added_[shard] = last + 1;
        if (failure && !failure_) {
            failure_ = failure;
        }
    }

    void serve() {
        std::unique_lock lock(mutex_);
        for (;;) {
            changed_.wait(lock, [this] {
                return stopping_ || shardToAdd() < DownloadTally::shardCount || pieceToFill();
            });
            if (stopping_) {
                return;
            }
            // Adding first: it frees the slots that reading ahead needs.
            if (const std::size_t shard = shardToAdd(); shard < DownloadTally::shardCount) {
                addShard(lock, shard);
            } else {
                const std::uint64_t number = nextNumber_++;
                lock.unlock();
                fillPiece(log_, plan_, number, slotOf(number));
                lock.lock();
                filled_[indexOf(number)] = number;
            }
            changed_.notify_all();
        }
    }

    ReadableFile& log_;
    PiecePlan plan_;
    std::uint64_t pieceCount_;
    std::span<Piece> slots_;
    DownloadTally& tally_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<std::uint64_t> filled_;  // per slot: the piece it holds, read and scanned
    std::uint64_t nextNumber_ = 1;       // the next piece to read
    std::uint64_t counted_ = 0;          // the last piece whose tally counts
    // Per shard: the next piece whose tally it takes, and whether it is taking one.
    std::array<std::uint64_t, DownloadTally::shardCount> added_{};
    std::array<bool, DownloadTally::shardCount> adding_{};
    std::exception_ptr failure_;
    bool stopping_ = false;
    std::vector<WorkerThread> threads_;
};

// Slots for the pieces in flight: the first piece's, and one for each
// worker; fewer when memory is short.
std::vector<Piece> slotsFor(std::size_t workers) {
    std::vector<Piece> slots;
    try {
        slots.resize(workers + 1);
        for (std::size_t i = 0; i < slots.size(); ++i) {
            try {
                slots[i].window.resize(windowSize + 1);
                slots[i].block.resize(inputBlockSize + scanPadding);
            } catch (const std::bad_alloc&) {
                slots.resize(i);
                break;
            }
        }
    } catch (const std::bad_alloc&) {
        slots.clear();
    }
    return slots;
}

// What taking a piece in the log's order leads to.
enum class AfterPiece { NextPiece, EndOfLog, FieldByField, StartAgain };

struct Taken {
    AfterPiece after = AfterPiece::NextPiece;
    bool counts = true;  // its tally is part of the whole
};

// Takes a piece's marks; where it leaves the log to be read field by field
// from, `resume`. After a piece that failed, the log is read again from its
// start as one processor reads it: that meets a read's failure in its own
// way, after the same fields, and has all the memory that the pieces held.
Taken takePiece(const Piece& piece, std::uint64_t& resume, ScanProgress& progress,
                LineEndLook& look) {
    if (piece.failure) {
        return {AfterPiece::StartAgain, false};
    }
    if (piece.empty) {
        return {piece.endOfLog ? AfterPiece::FieldByField : AfterPiece::NextPiece, true};
    }
    if (piece.start != resume) {
        return {AfterPiece::FieldByField, false};  // the log changed between the reads
    }
    progress.mark(piece.scan.marks);
    look.add(piece.look);
    if (piece.endOfLog) {
        return {AfterPiece::EndOfLog, true};
    }
    if (piece.scan.overrun) {
        resume = *piece.scan.overrun;
        return {AfterPiece::FieldByField, true};
    }
    resume = piece.end;
    return {AfterPiece::NextPiece, true};
}

}  // namespace

PiecesScanned scanInPieces(ReadableFile& log, DownloadTally& tally, ScanProgress& progress,
                           const ScanShape& shape, LineEndLook& look) {
    std::uint64_t resume = 0;
    Taken taken{AfterPiece::FieldByField, false};
    std::uint64_t nextPart = 1;
    // The pieces cover the log as it was opened; what came since is read
    // field by field after them.
    const PiecePlan plan{.pieceSize = shape.pieceSize, .logSize = log.sizeWhenOpened()};
    const std::uint64_t pieceCount = plan.pieceCount();
    {
        std::vector<Piece> slots = slotsFor(std::min<std::uint64_t>(shape.workers, pieceCount - 1));
        if (!slots.empty()) {
            Piece& first = slots.front();
            progress.showMarks();
            fillPiece(log, plan, 0, first);
            taken = takePiece(first, resume, progress, look);
            if (taken.counts) {
                tally.add(first.scan.tally, 0);
            }
            if (taken.after == AfterPiece::NextPiece && slots.size() > 1) {
                PieceWorkers workers(log, plan, std::span(slots).subspan(1), slots.size() - 1,
                                     tally);
                for (; taken.after == AfterPiece::NextPiece && nextPart < pieceCount; ++nextPart) {
                    taken = takePiece(workers.take(nextPart, progress), resume, progress, look);
                    if (taken.counts) {
                        workers.count(nextPart);
                    }
                }
                workers.finishCounting();
            }
            if (taken.after == AfterPiece::NextPiece) {
                taken.after = AfterPiece::FieldByField;  // past the pieces planned
            }
        }
    }
    // Without memory for more than one piece, the rest is read field by field too.
    return {.endOfLog = taken.after == AfterPiece::EndOfLog,
            .startAgain = taken.after == AfterPiece::StartAgain,
            .resume = resume,
            .nextPart = nextPart};
}

}  // namespace bramwick
