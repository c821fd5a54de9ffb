#pragma once
// The log scan: every field of the caller log that records a download gets a
// progress mark, and the file name it holds is counted in the tally.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>
#include <type_traits>

#include "analysis/download_tally.hpp"
#include "platform/file_system.hpp"

namespace bramwick {

// The call that counts download fields: `marks` of them have been found since
// the last call (one at a time, or a piece of the log's at once). Refers to a
// callable that outlives the scan, without owning or copying it.
class ProgressMark {
  public:
    // Implicit, so that a lambda can be passed as it is.
    template <typename Callable>
    ProgressMark(Callable&& callable) requires(
        std::is_invocable_v<Callable&, std::uint64_t> &&
        !std::is_same_v<std::remove_cvref_t<Callable>, ProgressMark>)
        : target_(const_cast<void*>(static_cast<const void*>(std::addressof(callable)))),
          call_(&invoke<std::remove_reference_t<Callable>>) {}

    void operator()(std::uint64_t marks) const { call_(target_, marks); }

  private:
    template <typename Target>
    static void invoke(void* target, std::uint64_t marks) {
        (*static_cast<Target*>(target))(marks);
    }

    void* target_;
    void (*call_)(void*, std::uint64_t);
};

// How the scan shares its work. The log is read in pieces of about
// `pieceSize` bytes, each ending at a line end, and each piece is scanned by
// one of `workers` threads while the next ones are read; the pieces' tallies
// and marks are then taken in the log's order. With no workers, the log is
// read field by field on the calling thread alone. Either way the tally and
// the marks are the same.
struct ScanShape {
    std::size_t pieceSize = std::size_t{1} << 19;
    std::size_t workers = 0;
};

// Workers for the processors there are, a few at most: beyond that the
// reading of the log is what takes the time.
ScanShape defaultScanShape();

// What the scan saw of the log beyond its downloads.
struct ScanNotes {
    // Its first bytes hold line feeds and no carriage return: lines that end
    // in LF alone, which DOS text reads as one long field, so the counts
    // cannot be trusted.
    bool lineFeedsOnly = false;
};

// Reads logDirectory + "callers.log" to its end. A field that holds
// "Downloaded" (exactly so) gets its mark before its name is taken out.
ScanNotes scanCallerLog(FileSystem& files, std::string_view logDirectory, DownloadTally& tally,
                        ProgressMark progress, const ScanShape& shape = defaultScanShape());

}  // namespace bramwick
