#include "analysis/scan_caller_log.hpp"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <deque>
#include <future>
#include <new>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "analysis/chained_file.hpp"
#include "analysis/extract_file_name.hpp"
#include "analysis/marker_search.hpp"
#include "analysis/worker_pool.hpp"
#include "platform/run_error.hpp"
#include "platform/worker_thread.hpp"
#include "textio/input_file.hpp"
#include "textio/joined_string.hpp"

namespace bramwick {

namespace {

constexpr std::string_view downloadMarker = "Downloaded";
constexpr std::string_view logFileName = "callers.log";
constexpr char ctrlZ = 0x1A;
constexpr std::size_t mostWorkers = 4;

// Reads the fields of `input` to its end. When the bytes are a piece of the
// log (`WholeLog` false) a field that meets their end may go on past it: its
// start comes back, and it and the fields after it are left to a read that
// sees the bytes that follow.
template <bool WholeLog, typename Mark>
std::optional<std::uint64_t> scanFields(InputFile& input, DownloadTally& tally, Mark&& mark) {
    while (!atEndOfFile(input)) {
        [[maybe_unused]] const std::uint64_t start = readOffset(input);
        const std::optional<std::string_view> field = readLogField(input);
        if constexpr (!WholeLog) {
            if (input.endOfFile) {
                return start;
            }
        }
        if (!field || !holdsMarker(*field, downloadMarker)) {
            continue;
        }
        mark(1);
        if (const std::optional<std::string_view> name = extractFileName(*field)) {
            tally.recordDownload(*name);
        }
    }
    return std::nullopt;
}

// A piece of the log from a line end on to the last line end in it. It is
// scanned as if a field began at its start, which holds when the piece
// before it ended where a field ended; when that piece's last field ran on
// past it, this one's scan is dropped.
struct Piece {
    std::vector<char> bytes;
    std::size_t length = 0;  // bytes of `bytes` in use
    DownloadTally tally;
    std::uint64_t downloads = 0;
    std::optional<std::uint64_t> overrun;  // the start of a field its end cut
    std::future<void> scanned;

    std::span<const char> from(std::size_t offset) const {
        return {bytes.data() + offset, length - offset};
    }
};

void scanPiece(Piece& piece) {
    piece.tally.clear();
    InputFile input = openInput(std::make_unique<ChainedFile>(std::vector{piece.from(0)}, nullptr));
    piece.overrun = scanFields<false>(input, piece.tally,
                                      [&piece](std::uint64_t marks) { piece.downloads += marks; });
    closeInput(input);
}

// Just after the last CR LF in bytes[0, length), or 0 when there is none.
std::size_t afterLastLineEnd(const char* bytes, std::size_t length) {
    for (std::size_t end = length; end >= 2; --end) {
        if (bytes[end - 1] == '\n' && bytes[end - 2] == '\r') {
            return end;
        }
    }
    return 0;
}

class PieceScan {
  public:
    PieceScan(ReadableFile& log, DownloadTally& tally, ProgressMark progress,
              const ScanShape& shape)
        : log_(log), tally_(tally), progress_(progress), shape_(shape) {}

    void run() {
        for (;;) {
            std::optional<Piece> taken = takePiece();
            if (!taken) {
                // No memory for another piece: the rest field by field,
                // which needs little.
                finish(carry_, &log_);
                return;
            }
            Piece& piece = *taken;
            piece.length = carry_.size();
            std::copy(carry_.begin(), carry_.end(), piece.bytes.begin());
            bool reachedEnd = false;
            bool readDone = false;
            // A read that fails must not be reported before the fields in
            // front of it are counted: its failure waits in `failure`.
            std::packaged_task<void()> reading([&] {
                reachedEnd = readMore(piece);
                readDone = true;
            });
            std::future<void> failure = reading.get_future();
            reading();
            if (!readDone) {
                FailedRead failedRead(std::move(failure));
                finish(piece.from(0), &failedRead);
                return;
            }
            if (reachedEnd) {
                finish(piece.from(0), nullptr);
                return;
            }
            const std::size_t cut = afterLastLineEnd(piece.bytes.data(), piece.length);
            const bool full = piece.length == shape_.pieceSize;
            if (cut == 0 && !full) {
                carry_.assign(piece.bytes.data(), piece.bytes.data() + piece.length);
                spare_.push_back(std::move(piece));
                continue;
            }
            if (cut == 0 || !startWorkers()) {
                // A whole piece without a line end to cut at (a log whose
                // lines end with LF alone is one long field), or no thread
                // to hand it to: the rest field by field.
                finish(piece.from(0), &log_);
                return;
            }
            carry_.assign(piece.bytes.data() + cut, piece.bytes.data() + piece.length);
            piece.length = cut;
            pieces_.push_back(std::move(piece));
            Piece& queued = pieces_.back();  // a deque keeps it in place
            queued.scanned = workers_->submit([&queued] { scanPiece(queued); });
            // Two pieces more than there are workers, so that none of them
            // waits while this thread reads. A short read is a log that is
            // being written (a pipe): what came is counted before waiting for
            // more, so that the marks keep up.
            const std::size_t ahead = full ? workers_->size() + 2 : 0;
            while (pieces_.size() > ahead) {
                if (!takeOldest()) {
                    finish(carry_, &log_);
                    return;
                }
            }
        }
    }

  private:
    // One read into the rest of the piece; true at the end of the log (the
    // file's, or a Ctrl-Z, after which nothing more is read).
    bool readMore(Piece& piece) {
        char* free = piece.bytes.data() + piece.length;
        const std::size_t count = log_.read(std::span(free, shape_.pieceSize - piece.length));
        if (count == 0) {
            return true;
        }
        if (const void* found = std::memchr(free, ctrlZ, count)) {
            piece.length += static_cast<std::size_t>(static_cast<const char*>(found) - free);
            return true;
        }
        piece.length += count;
        return false;
    }

    bool startWorkers() {
        if (!workers_) {
            workers_.emplace(shape_.workers);
        }
        return workers_->size() > 0;
    }

    // A piece with its memory from one taken before, so that the run keeps
    // the same few buffers and tallies from start to end; nothing when there
    // is no memory for a new one.
    std::optional<Piece> takePiece() {
        Piece piece;
        if (!spare_.empty()) {
            piece = std::move(spare_.back());
            spare_.pop_back();
            piece.length = 0;  // its tally is cleared by the worker that scans it
            piece.downloads = 0;
            piece.overrun.reset();
            return piece;
        }
        try {
            piece.bytes.resize(shape_.pieceSize);
        } catch (const std::bad_alloc&) {
            return std::nullopt;
        }
        return piece;
    }

    // Takes the oldest piece's marks and tally; false when its last field ran
    // on past it, which puts the piece aside in `cutShort_`.
    bool takeOldest() {
        Piece& piece = pieces_.front();
        piece.scanned.get();  // raises what its scan raised
        progress_(piece.downloads);
        for (std::size_t i = 0; i < piece.tally.entryCount(); ++i) {
            const TallyEntry entry = piece.tally.entry(i);
            tally_.recordDownloads(entry.fileName, entry.count);
        }
        const bool whole = !piece.overrun;
        if (whole) {
            spare_.push_back(std::move(piece));
        } else {
            cutShort_ = std::move(piece);
        }
        pieces_.pop_front();
        return whole;
    }

    // Takes the pieces in order up to one whose last field ran on; from that
    // field on, everything read ahead and then `rest` is read field by field.
    void finish(std::span<const char> last, ReadableFile* rest) {
        while (!cutShort_ && !pieces_.empty()) {
            takeOldest();
        }
        // Their memory goes back before the reader of the rest asks for its own.
        spare_.clear();
        spare_.shrink_to_fit();
        std::vector<std::span<const char>> parts;
        if (cutShort_) {
            // What the pieces after it were scanned to is dropped unread.
            parts.push_back(cutShort_->from(static_cast<std::size_t>(*cutShort_->overrun)));
            for (const Piece& piece : pieces_) {
                parts.push_back(piece.from(0));
            }
        }
        parts.push_back(last);
        InputFile input = openInput(std::make_unique<ChainedFile>(std::move(parts), rest));
        scanFields<true>(input, tally_, progress_);
        closeInput(input);
    }

    ReadableFile& log_;
    DownloadTally& tally_;
    ProgressMark progress_;
    ScanShape shape_;
    std::vector<char> carry_;  // the bytes after the last piece's end
    std::vector<Piece> spare_;
    std::deque<Piece> pieces_;  // handed to the workers, oldest first
    std::optional<Piece> cutShort_;
    // Last, so that its threads have stopped before the pieces they read go.
    std::optional<WorkerPool> workers_;
};

// The log as it is read, with a look at its first bytes: line feeds and no
// carriage return mean lines that end in LF alone.
class FirstReadProbe final : public ReadableFile {
  public:
    FirstReadProbe(std::unique_ptr<ReadableFile> file, ScanNotes& notes)
        : file_(std::move(file)), notes_(notes) {}

    std::size_t read(std::span<char> buffer) override {
        const std::size_t count = file_->read(buffer);
        if (!looked_ && count > 0) {
            looked_ = true;
            notes_.lineFeedsOnly = std::memchr(buffer.data(), '\n', count) != nullptr &&
                                   std::memchr(buffer.data(), '\r', count) == nullptr;
        }
        return count;
    }
    void close() override { file_->close(); }

  private:
    std::unique_ptr<ReadableFile> file_;
    ScanNotes& notes_;
    bool looked_ = false;
};

}  // namespace

ScanShape defaultScanShape() {
    ScanShape shape;
    const unsigned processors = usableProcessors();
    shape.workers = processors >= 2 ? std::min<std::size_t>(processors, mostWorkers) : 0;
    return shape;
}

ScanNotes scanCallerLog(FileSystem& files, std::string_view logDirectory, DownloadTally& tally,
                        ProgressMark progress, const ScanShape& shape) {
    const std::string path = joinStrings(logDirectory, logFileName);
    ScanNotes notes;
    if (shape.workers == 0) {
        InputFile log =
            openInput(std::make_unique<FirstReadProbe>(files.openForReading(path), notes));
        scanFields<true>(log, tally, progress);
        closeInput(log);
        return notes;
    }
    FirstReadProbe log(files.openForReading(path), notes);
    PieceScan(log, tally, progress, shape).run();
    log.close();
    return notes;
}

}  // namespace bramwick
