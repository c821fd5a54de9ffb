#include "analysis/piece_scan.hpp"

#include <algorithm>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <new>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "analysis/part_tally.hpp"
#include "analysis/scan_kernel.hpp"
#include "analysis/scan_stretch.hpp"
#include "platform/worker_thread.hpp"
#include "textio/byte_scan.hpp"
#include "textio/input_file.hpp"

namespace bramwick {

namespace {

constexpr std::size_t windowSize = 64 * 1024;
// A thread's tally is added to the whole when it holds this many names:
// the tallies of all threads, and the whole, stay within about 80 bytes a
// name of a log of a million names. One whose names came again and again
// (four downloads a name or more) is kept to more, since adding it costs a
// lookup a name whatever its count: to as many as leave room in the index
// it reserved for the new names of the piece that passes the limit.
constexpr std::size_t fewNames = 8192;
constexpr std::size_t manyNames = 11264;
// A log is cut into no more pieces than this: larger pieces for a larger log.
constexpr std::uint64_t mostPieces = std::uint64_t{1} << 16;
// Pieces a thread must have to pay for starting it.
constexpr std::uint64_t piecesPerThread = 2;
// The places of a piece's downloads: its number in the high bits, then the
// downloads in turn. What is read past piece k's end takes the places
// between piece k's and the next piece's.
constexpr int placeShift = 32;
constexpr std::uint64_t placesAfterPiece = std::uint64_t{1} << 31;

// The pieces of a log: stretches of `pieceSize` bytes over the `logSize`
// bytes that it had when it was opened.
struct PiecePlan {
    std::uint64_t pieceSize = 0;
    std::uint64_t logSize = 0;

    PiecePlan(std::uint64_t size, const ScanOptions& shape)
        : pieceSize(std::max<std::uint64_t>(shape.pieceSize, (size + mostPieces - 1) / mostPieces)),
          logSize(size) {}

    std::uint64_t pieceCount() const {
        return std::max<std::uint64_t>(1, (logSize + pieceSize - 1) / pieceSize);
    }
};

// How far past its stretch a piece may look for the line end that ends it:
// the rest of a longer line is read by the calling thread, continuing.
std::uint64_t reachFor(std::uint64_t pieceSize) {
    return std::max<std::uint64_t>(pieceSize, 4096);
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
            if (count == 0) {
                checkNotShrunk(log, offset + kept);
            }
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

// What became of a piece, for the calling thread to take in the log's order:
//
//   StartFound ──its bytes counted──▶ Scanned, TextEnded or Overran
//       │
//       └──no line end in its stretch──▶ NoLineEnd, or LogEnded
//
// and from any of these, a read that fails or memory that runs short (even
// once the piece is counted, as its tally is added): Failed.
struct PieceResult {
    enum class Outcome : std::uint8_t {
        StartFound,  // at `start`; its bytes not yet counted
        NoLineEnd,   // none in its stretch: the piece before runs over it
        LogEnded,    // none in its stretch, where the log ends
        Scanned,     // counted from `start` to `end`, where a field ended
        TextEnded,   // counted, and the text ended in it (the log's end, or a Ctrl-Z)
        Overran,     // counted, and the field that began at `overrun` runs over its end
        Failed,      // `failure` says why
    };

    bool counted() const {
        return outcome == Outcome::Scanned || outcome == Outcome::TextEnded ||
               outcome == Outcome::Overran;
    }
    void fail(std::exception_ptr why) {
        outcome = Outcome::Failed;
        failure = std::move(why);
    }

    Outcome outcome = Outcome::StartFound;
    std::uint64_t start = 0;  // offsets in the log of the bytes counted
    std::uint64_t end = 0;
    EntryCounts entries;  // its marks are the downloads
    std::uint64_t overrun = 0;
    std::exception_ptr failure;
};

// What a thread reads and scans with, kept from piece to piece: the window
// where a piece's ends are looked for, the block it is read into, the kernel,
// and the tally of the pieces it scanned.
struct PieceReader {
    explicit PieceReader(BlockEvents::Width widestPass) : kernel(inputBlockSize, widestPass) {
        // Room for manyNames and the new names of a piece past them, in an
        // index that is never held beside the one it would grow from.
        tally.reserve(manyNames + 1024);
    }

    std::vector<char> window = std::vector<char>(windowSize + 1);
    std::vector<char> block = std::vector<char>(inputBlockSize + scanPadding);
    ScanKernel kernel;
    PartTally tally;
    std::size_t mostNames = fewNames;  // in the tally before it is added to the whole
};

// Finds where piece `number` starts: at the first line end in its stretch.
void findStart(ReadableFile& log, const PiecePlan& plan, std::uint64_t number, PieceReader& reader,
               PieceResult& piece) {
    piece = PieceResult{};
    if (number == 0) {
        return;
    }
    const std::uint64_t stretch = number * plan.pieceSize;
    const LineEnd first = findLineEnd(log, reader.window, stretch - 1, stretch + plan.pieceSize);
    if (first.failure) {
        piece.fail(first.failure);
    } else if (!first.at) {
        piece.outcome =
            first.atEnd ? PieceResult::Outcome::LogEnded : PieceResult::Outcome::NoLineEnd;
    } else {
        piece.start = *first.at;
    }
}

// Reads and scans piece `number`, its names into the reader's tally. A
// failure, a read's or a want of memory, waits in the piece.
void fillPiece(ReadableFile& log, const PiecePlan& plan, std::uint64_t number, PieceReader& reader,
               PieceResult& piece) noexcept {
    try {
        findStart(log, plan, number, reader, piece);
        if (piece.outcome != PieceResult::Outcome::StartFound) {
            return;
        }
        const std::uint64_t stretchEnd = (number + 1) * plan.pieceSize;
        const LineEnd last = findLineEnd(
            log, reader.window, std::min(stretchEnd, std::max<std::uint64_t>(plan.logSize, 1)) - 1,
            stretchEnd + reachFor(plan.pieceSize));
        const std::uint64_t limit = last.at ? *last.at : last.atEnd ? noLimit : last.stopped;
        reader.kernel.restart();
        reader.tally.setNextPlace(number << placeShift);
        const StretchResult scanned =
            scanStretch(log, piece.start, limit, reader.block, reader.kernel, reader.tally, [] {});
        if (!scanned.textEnded && last.failure) {
            std::rethrow_exception(last.failure);
        }
        piece.entries = reader.kernel.takeEntries();
        piece.end = scanned.end;
        piece.outcome = PieceResult::Outcome::Scanned;
        if (scanned.textEnded) {
            piece.outcome = PieceResult::Outcome::TextEnded;
        } else if (reader.kernel.inField()) {
            piece.outcome = PieceResult::Outcome::Overran;
            piece.overrun = reader.kernel.fieldStart();
        } else if (!last.at) {
            // No line end within reach, and a field ended just where the look
            // stopped: the next one begins there.
            piece.outcome = PieceResult::Outcome::Overran;
            piece.overrun = limit;
        }
    } catch (...) {
        piece.fail(std::current_exception());
    }
}

// Adds a thread's tally to the whole, beside the other threads, and empties
// it for the pieces to come.
void addToWhole(PartTally& tally, DownloadTally& whole, std::size_t firstShard) {
    whole.addConcurrently(tally, firstShard);
    tally.clear();
}

// The pieces shared between the calling thread, which takes them from the
// front in the log's order, and the workers, which take them from the back,
// each with a reader of its own. Each worker is given one of the last pieces
// before any starts, so that every worker started has a share, however late
// it runs.
class PieceWork {
  public:
    PieceWork(ReadableFile& log, const PiecePlan& plan, DownloadTally& tally,
              std::span<PieceReader> readers, std::size_t places)
        : log_(log),
          plan_(plan),
          tally_(tally),
          places_(places),
          pieces_(plan.pieceCount()),
          slots_(plan.pieceCount(), Slot::Open),
          back_(plan.pieceCount() - readers.size()) {
        // Given before any thread starts, which would take from back_.
        const std::uint64_t given = back_;
        for (std::size_t i = 0; i < readers.size(); ++i) {
            slots_[given + i] = Slot::Worker;
        }
        threads_.reserve(readers.size());
        for (std::size_t i = 0; i < readers.size(); ++i) {
            try {
                threads_.emplace_back([this, &reader = readers[i], first = given + i, i] {
                    serve(reader, first, i);
                });
            } catch (const std::exception&) {
                // A system short of threads, or of memory for one: the calling
                // thread takes the pieces given to those not started.
                const std::lock_guard lock(mutex_);
                for (std::size_t rest = i; rest < readers.size(); ++rest) {
                    slots_[given + rest] = Slot::Open;
                }
                break;
            }
        }
        const std::lock_guard lock(mutex_);
        adders_ = threads_.size() + 1;
        changed_.notify_all();
    }

    // The work under way is finished, and no other is begun.
    ~PieceWork() {
        {
            const std::lock_guard lock(mutex_);
            stopping_ = true;
            stage_ = Stage::Ended;
        }
        changed_.notify_all();
        threads_.clear();  // each waits for its thread to end
    }

    PieceWork(const PieceWork&) = delete;
    PieceWork& operator=(const PieceWork&) = delete;

    // Piece `number`, the next in the log's order: scanned by this thread
    // with `reader` (or only its start found, without `scan`) where no worker
    // has it, else the worker's, waited for with the marks so far shown first.
    const PieceResult& take(std::uint64_t number, bool scan, PieceReader& reader,
                            ScanProgress& progress) {
        PieceResult& piece = pieces_[number];
        std::unique_lock lock(mutex_);
        if (slots_[number] == Slot::Open) {
            slots_[number] = Slot::Calling;
            front_ = std::max(front_, number + 1);
        }
        if (slots_[number] == Slot::Calling) {
            lock.unlock();
            progress.showMarks();  // before reads, which may wait
            if (scan) {
                fillPiece(log_, plan_, number, reader, piece);
                addIfFull(reader, piece, 0);
            } else {
                findStart(log_, plan_, number, reader, piece);
            }
            return piece;
        }
        if (slots_[number] != Slot::Done) {
            lock.unlock();
            progress.showMarks();
            lock.lock();
            changed_.wait(lock, [&] { return slots_[number] == Slot::Done; });
        }
        return piece;
    }

    // Has every tally, `reader`'s too, added to the whole. False when a
    // tally could not be added, or when a piece from `untaken` on counted a
    // download: the text had ended before it.
    bool finish(PieceReader& reader, std::uint64_t untaken) {
        std::unique_lock lock(mutex_);
        stopping_ = true;
        changed_.notify_all();
        changed_.wait(lock, [this] { return added_ + 1 == adders_; });
        bool whole = !unadded_;
        for (std::uint64_t number = untaken; number < pieces_.size(); ++number) {
            whole =
                whole && !(slots_[number] == Slot::Done && pieces_[number].entries.downloads > 0);
        }
        lock.unlock();
        if (whole) {
            try {
                addToWhole(reader.tally, tally_, 0);
                reader.tally = PartTally{};  // its memory given back
            } catch (const std::bad_alloc&) {
                whole = false;
            }
        }
        if (whole && places_ > 0) {
            lock.lock();
            stage_ = Stage::Ranking;
            lock.unlock();
            changed_.notify_all();
            findReaching();
            lock.lock();
            changed_.wait(lock, [this] { return shardsFound_ == DownloadTally::shardCount; });
        }
        return whole;
    }

  private:
    // Who has a piece, under mutex_:
    //
    //   Open ──the calling thread comes to it──▶ Calling (it scans the piece
    //     │                                      itself, or only finds its start)
    //     └──a worker takes it from the back──▶ Worker ──its result is in──▶ Done
    //
    // The last pieces are given to the workers before any starts; the calling
    // thread waits for a Worker piece to be Done when its turn comes, and the
    // workers take no piece once back_ meets front_, or once stopping_.
    enum class Slot : std::uint8_t { Open, Calling, Worker, Done };

    // The reader's tally is added to the whole when it has grown large; a
    // failure to add it is the piece's.
    void addIfFull(PieceReader& reader, PieceResult& piece, std::size_t firstShard) noexcept {
        PartTally& tally = reader.tally;
        if (piece.outcome == PieceResult::Outcome::Failed ||
            tally.entryCount() < reader.mostNames) {
            return;
        }
        const bool repeating = tally.downloadCount() >= 4 * tally.entryCount();
        try {
            addToWhole(tally, tally_, firstShard);
        } catch (...) {
            piece.fail(std::current_exception());
        }
        reader.mostNames = repeating ? manyNames : fewNames;
    }

    void serve(PieceReader& reader, std::uint64_t first, std::size_t index) noexcept {
        const std::size_t firstShard = (index + 1) % DownloadTally::shardCount;
        bool failed = false;
        for (std::uint64_t number = first;;) {
            PieceResult& piece = pieces_[number];
            fillPiece(log_, plan_, number, reader, piece);
            addIfFull(reader, piece, firstShard);
            failed = failed || piece.outcome == PieceResult::Outcome::Failed;
            {
                const std::lock_guard lock(mutex_);
                slots_[number] = Slot::Done;
                if (stopping_ || back_ <= front_) {
                    break;
                }
                number = --back_;
                slots_[number] = Slot::Worker;
            }
            changed_.notify_all();
        }
        changed_.notify_all();
        // A tally that met a failure is not added: the log is read again.
        bool added = !failed;
        if (added) {
            try {
                addToWhole(reader.tally, tally_, firstShard);
                reader.tally = PartTally{};  // its memory given back
            } catch (...) {
                added = false;
            }
        }
        if (!added) {
            const std::lock_guard lock(mutex_);
            unadded_ = true;
        }
        tallyAdded();
    }

    // This thread's tally is in the whole, or never will be. Then, once
    // every tally is, the thread helps to find the entries that reach the
    // ranked places.
    void tallyAdded() noexcept {
        std::unique_lock lock(mutex_);
        ++added_;
        lock.unlock();
        changed_.notify_all();
        lock.lock();
        changed_.wait(lock, [this] { return stage_ != Stage::Pieces; });
        if (stage_ == Stage::Ranking) {
            lock.unlock();
            findReaching();
        }
    }

    // Takes the shards one at a time until none is left.
    void findReaching() noexcept {
        for (;;) {
            std::size_t shard = 0;
            {
                const std::lock_guard lock(mutex_);
                if (shardsTaken_ == DownloadTally::shardCount) {
                    return;
                }
                shard = shardsTaken_++;
            }
            tally_.findReaching(shard, places_);
            {
                const std::lock_guard lock(mutex_);
                ++shardsFound_;
            }
            changed_.notify_all();
        }
    }

    ReadableFile& log_;
    PiecePlan plan_;
    DownloadTally& tally_;
    std::size_t places_;  // to rank for, or 0
    std::vector<PieceResult> pieces_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<Slot> slots_;
    std::uint64_t front_ = 0;  // after the last piece that the calling thread has taken
    std::uint64_t back_;       // the first piece that a worker has taken
    bool stopping_ = false;
    // What the threads do once the pieces are taken:
    //
    //   Pieces ──every tally added, places to rank──▶ Ranking ──▶ Ended
    //     └──a failure, or nothing to rank───────────────────────▲
    //
    // A worker whose tally is added waits for the stage to leave Pieces; in
    // Ranking, the calling thread and the workers take shards until all are
    // found (findReaching). Ended lets the workers go.
    enum class Stage : std::uint8_t { Pieces, Ranking, Ended };
    Stage stage_ = Stage::Pieces;
    std::size_t shardsTaken_ = 0;
    std::size_t shardsFound_ = 0;
    bool unadded_ = false;    // a worker's tally is not in the whole
    std::size_t adders_ = 0;  // the tallies to be added: a started worker's, and this thread's
    std::size_t added_ = 0;
    std::vector<WorkerThread> threads_;
};

// Readers for the calling thread and the workers; fewer when memory is short.
std::vector<PieceReader> readersFor(std::size_t threads, BlockEvents::Width widestPass) {
    std::vector<PieceReader> readers;
    try {
        readers.reserve(threads);
        while (readers.size() < threads) {
            readers.emplace_back(widestPass);
        }
    } catch (const std::bad_alloc&) {
    }
    return readers;
}

// Where the calling thread left the pieces.
struct ConsumedPieces {
    bool complete = false;          // false: the log is to be read again from its start
    std::uint64_t firstUnused = 0;  // the first piece after the end of the text
};

// The calling thread's part: it takes the pieces in the log's order, and
// continues reading itself from where a field ran over a piece's end until a field
// begins at the start of a later piece.
class PieceConsumer {
  public:
    PieceConsumer(ReadableFile& log, const PiecePlan& plan, PieceWork& work, PieceReader& own,
                  ScanProgress& progress)
        : log_(log), plan_(plan), work_(work), own_(own), progress_(progress) {}

    ConsumedPieces takeAll() {
        for (std::uint64_t number = 0; number < plan_.pieceCount() && !lastTaken_; ++number) {
            if (const std::optional<ConsumedPieces> done = takePiece(number)) {
                return *done;
            }
        }
        // What is left: the end of the last field, and what came since the
        // log was opened.
        if (!continuing_) {
            continueFrom(counted_);
        }
        continueTo(noLimit);
        return {.complete = true, .firstUnused = plan_.pieceCount()};
    }

    // What was counted when takeAll() counted the whole log.
    const EntryCounts& entries() const { return entries_; }

  private:
    // Piece `number`, in its turn: what the scan comes to, if it ends here.
    std::optional<ConsumedPieces> takePiece(std::uint64_t number) {
        using Outcome = PieceResult::Outcome;
        const PieceResult* piece = &work_.take(number, !continuing_, own_, progress_);
        if (piece->outcome == Outcome::Failed) {
            return ConsumedPieces{};
        }
        if (piece->outcome == Outcome::NoLineEnd || piece->outcome == Outcome::LogEnded) {
            lastTaken_ = piece->outcome == Outcome::LogEnded;
            return std::nullopt;
        }
        if (continuing_) {
            if (continueTo(piece->start)) {
                return ConsumedPieces{.complete = true,
                                      .firstUnused = number};  // a Ctrl-Z before the piece
            }
            if (own_.kernel.inField()) {
                // The piece began inside a field: what it counted does not count.
                const bool counted = piece->counted() && piece->entries.downloads > 0;
                return counted ? std::optional(ConsumedPieces{}) : std::nullopt;
            }
            continuing_ = false;
            if (!piece->counted()) {
                piece = &work_.take(number, true, own_, progress_);
                if (piece->outcome == Outcome::Failed) {
                    return ConsumedPieces{};
                }
            }
        }
        return count(number, *piece);
    }

    // A piece that begins where the log is counted up to.
    std::optional<ConsumedPieces> count(std::uint64_t number, const PieceResult& piece) {
        if (piece.start != counted_) {
            return ConsumedPieces{};  // the log changed between the reads
        }
        if (piece.entries.downloads > 0) {
            progress_.mark(piece.entries.downloads);
            entries_ += piece.entries;
        }
        if (piece.outcome == PieceResult::Outcome::TextEnded) {
            return ConsumedPieces{.complete = true, .firstUnused = number + 1};
        }
        taken_ = number;
        if (piece.outcome == PieceResult::Outcome::Overran) {
            continueFrom(piece.overrun);
        } else {
            counted_ = piece.end;
        }
        return std::nullopt;
    }

    void passOnCounts() {
        const EntryCounts taken = own_.kernel.takeEntries();
        if (taken.downloads > 0) {
            progress_.mark(taken.downloads);
            entries_ += taken;
        }
    }

    // Continues reading to `limit`; true when the text has ended.
    bool continueTo(std::uint64_t limit) {
        const StretchResult scanned =
            scanStretch(log_, counted_, limit, own_.block, own_.kernel, own_.tally, [this] {
                passOnCounts();
                progress_.showMarks();
            });
        passOnCounts();
        counted_ = scanned.end;
        return scanned.textEnded;
    }

    // Continuing is to begin at `from`, after the last piece taken.
    void continueFrom(std::uint64_t from) {
        counted_ = from;
        continuing_ = true;
        own_.kernel.restart();
        own_.tally.setNextPlace(taken_ << placeShift | placesAfterPiece);
    }

    ReadableFile& log_;
    const PiecePlan& plan_;
    PieceWork& work_;
    PieceReader& own_;
    ScanProgress& progress_;
    std::uint64_t counted_ = 0;  // the log up to here is counted
    bool continuing_ = false;    // a field under way there, in own_.kernel
    std::uint64_t taken_ = 0;    // the last piece counted
    bool lastTaken_ = false;     // a piece held the end of the log
    EntryCounts entries_;        // of the pieces counted and what was read past them
};

}  // namespace

std::size_t workersFor(std::uint64_t size, const ScanOptions& shape) {
    if (size < shape.sharedFrom) {
        return 0;
    }
    const std::uint64_t threads = PiecePlan(size, shape).pieceCount() / piecesPerThread;
    return static_cast<std::size_t>(
        std::min<std::uint64_t>(shape.workers, threads > 0 ? threads - 1 : 0));
}

PiecesScanned scanInPieces(ReadableFile& log, DownloadTally& tally, ScanProgress& progress,
                           const ScanOptions& shape, std::size_t workers) {
    // The pieces cover the log as it was opened; what came since is read
    // after them.
    const PiecePlan plan(log.sizeWhenOpened(), shape);
    std::vector<PieceReader> readers = readersFor(workers + 1, shape.widestPass);
    if (readers.empty()) {
        throw std::bad_alloc();
    }
    PieceWork work(log, plan, tally, std::span(readers).subspan(1), shape.rankedPlaces);
    PieceConsumer taker(log, plan, work, readers.front(), progress);
    ConsumedPieces taken;
    try {
        taken = taker.takeAll();
    } catch (...) {
        // A read that failed, or memory that ran short, on this thread: the
        // log is read again, and that meets the failure in its own way.
    }
    if (!taken.complete) {
        return {.startAgain = true, .entries = {}};  // the workers stop as the work ends
    }
    return {.startAgain = !work.finish(readers.front(), taken.firstUnused),
            .entries = taker.entries()};
}

}  // namespace bramwick
