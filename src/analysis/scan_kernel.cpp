#include "analysis/scan_kernel.hpp"

#include <optional>

#include "analysis/extract_file_name.hpp"
#include "textio/byte_scan.hpp"

namespace bramwick {

namespace {

constexpr char ctrlZ = 0x1A;

}  // namespace

// A field that holds the marker gets its mark before its name is taken out;
// one that was too long to keep is passed over.
void ScanKernel::count(PartTally& tally) {
    const std::string_view value = fields_.value();
    if (fields_.tooLong() ||
        findMarker(value.data(), 0, value.size(), downloadMarker) == value.size()) {
        return;
    }
    ++marks_;
    if (const std::optional<std::string_view> name = extractFileName(value)) {
        tally.recordDownload(*name);
    }
}

ScanKernel::Stop ScanKernel::scan(const char* bytes, std::size_t length, std::uint64_t offset,
                                  bool textEnds, PartTally& tally) {
    if (const std::size_t end = findByte(bytes, 0, length, ctrlZ); end < length) {
        length = end;
        textEnds = true;
    }
    for (std::size_t at = 0;;) {
        if (!fields_.inField()) {
            fieldStart_ = offset + at;
        }
        switch (fields_.read(bytes, at, length, textEnds)) {
            case FieldKernel::Stop::Field:
                at = fields_.next();
                count(tally);
                break;
            case FieldKernel::Stop::NeedsBytes:
                return Stop::NeedsBytes;
            case FieldKernel::Stop::NoField:
                return Stop::End;
        }
    }
}

}  // namespace bramwick
