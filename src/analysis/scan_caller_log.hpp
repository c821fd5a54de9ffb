#pragma once
// The log scan: every field of the caller log that records a download gets a
// progress mark, and the file name it holds is counted in the tally.

#include <string_view>

#include "analysis/download_tally.hpp"
#include "analysis/scan_options.hpp"
#include "platform/file_system.hpp"

namespace bramwick {

// Reads logDirectory + "callers.log" to its end. A field that holds
// "Downloaded" (exactly so) gets its mark before its name is taken out.
ScanResult scanCallerLog(FileSystem& files, std::string_view logDirectory, DownloadTally& tally,
                         ScanProgress& progress, const ScanOptions& shape = defaultScanOptions());

}  // namespace bramwick
