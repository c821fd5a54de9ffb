// Arbitrary caller logs, scanned field by field and shared among worker
// threads in pieces of a size the input picks: the tally, slot by slot, the
// number of marks, the entries without a name and the look at the line ends
// must be the same.

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "analysis/scan_caller_log.hpp"
#include "fuzz_check.hpp"
#include "support/counted_marks.hpp"
#include "support/memory_file_system.hpp"

namespace bramwick::fuzz {
namespace {

struct Outcome {
    std::uint64_t marks = 0;
    bool lineFeedsOnly = false;
    EntryCounts entries;
    std::vector<std::pair<std::string, std::uint64_t>> slots;
    bool operator==(const Outcome&) const = default;
};

Outcome scan(const std::string& log, std::size_t readChunk, const ScanOptions& shape) {
    testing::MemoryFileSystem files;
    files.addFile("callers.log", log);
    files.setReadChunk(readChunk);
    // Read at offsets, as a regular file is: in pieces by the workers themselves.
    files.setReadsAtOffsets(true);
    DownloadTally tally;
    testing::CountedMarks marks;
    Outcome outcome;
    const ScanResult notes = scanCallerLog(files, "", tally, marks, shape);
    outcome.lineFeedsOnly = notes.lineFeedsOnly;
    outcome.entries = notes.entries;
    FUZZ_CHECK(files.openFiles() == 0);
    outcome.marks = marks.marks();
    FUZZ_CHECK(notes.entries.downloads == outcome.marks);
    tally.settleOrder();  // as a listing does
    for (std::size_t i = 0; i < tally.entryCount(); ++i) {
        outcome.slots.emplace_back(tally.entry(i).fileName, tally.entry(i).count);
    }
    return outcome;
}

void requireSameScan(const std::uint8_t* data, std::size_t size) {
    if (size < 2) {
        return;
    }
    // The first two bytes choose the pieces' size and the reads' size.
    const std::size_t pieceSize = 2 + data[0] * 4u;
    const std::size_t readChunk = data[1] % 2 == 0 ? size : 1 + data[1] / 2u;
    const std::string log(reinterpret_cast<const char*>(data + 2), size - 2);
    const Outcome expected = scan(log, readChunk, {.pieceSize = 1 << 20, .workers = 0});
    const Outcome shared = scan(log, readChunk, {.pieceSize = pieceSize, .workers = 2});
    FUZZ_CHECK(shared == expected);
    requireNoComplaintFromTheFakes();
}

}  // namespace
}  // namespace bramwick::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    bramwick::fuzz::requireSameScan(data, size);
    return 0;
}
