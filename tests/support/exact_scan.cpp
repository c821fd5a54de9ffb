/*
 * Cuts the text at its first Ctrl-Z, steps through it field by field, and turns what the tally
 * gathered into plain pairs that compare with ==.
 */
#include "support/exact_scan.hpp"

#include <optional>

#include "analysis/extract_file_name.hpp"
#include "analysis/scan_kernel.hpp"
#include "textio/byte_scan.hpp"
#include "textio/field_kernel.hpp"

namespace bramwick::testing {

ScanCounts countsOf(const EntryCounts& entries, const PartTally& tally) {
    ScanCounts counts{.entries = entries, .names = {}};
    for (std::size_t i = 0; i < tally.entryCount(); ++i) {
        counts.names.emplace_back(tally.fileName(i), tally.count(i));
    }
    return counts;
}

ScanCounts scanExactly(std::string_view text) {
    // Without a Ctrl-Z, find() gives npos and the whole text is kept. The zeros added are in the
    // buffer but not in `length`: "ab", Ctrl-Z, "cd" scans as 2 bytes.
    const std::string bytes =
        std::string(text.substr(0, text.find('\x1a'))) + std::string(scanPadding, '\0');
    const std::size_t length = bytes.size() - scanPadding;
    FieldKernel fields;
    PartTally tally;
    EntryCounts entries;
    for (std::size_t at = 0;
         fields.read(bytes.data(), at, length, true) == FieldKernel::Stop::Field;
         at = fields.next()) {
        const std::string_view value = fields.value();
        if (fields.tooLong() || value.find(downloadMarker) == std::string_view::npos) {
            continue;
        }
        // Counted before the name is tried, so `withoutName` is a part of the downloads, not an
        // addition to them.
        ++entries.downloads;
        if (const std::optional<std::string_view> name = extractFileName(value)) {
            tally.recordDownload(*name);
        } else {
            ++entries.withoutName;
        }
    }
    return countsOf(entries, tally);
}

}  // namespace bramwick::testing
