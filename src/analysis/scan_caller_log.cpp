#include "analysis/scan_caller_log.hpp"

#include <optional>
#include <string>

#include "analysis/extract_file_name.hpp"
#include "analysis/marker_search.hpp"
#include "textio/input_file.hpp"

namespace bramwick {

namespace {

constexpr std::string_view downloadMarker = "Downloaded";
constexpr std::string_view logFileName = "callers.log";

}  // namespace

void scanCallerLog(FileSystem& files, std::string_view logDirectory, DownloadTally& tally,
                   ProgressMark progress) {
    std::string path(logDirectory);
    path += logFileName;
    InputFile log = openInput(files, path);
    while (!atEndOfFile(log)) {
        const std::optional<std::string_view> field = readLogField(log);
        if (!field || !holdsMarker(*field, downloadMarker)) {
            continue;
        }
        progress();
        if (const std::optional<std::string_view> name = extractFileName(*field)) {
            tally.recordDownload(*name);
        }
    }
    closeInput(log);
}

}  // namespace bramwick
