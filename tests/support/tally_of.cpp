/*
 * Counts each batch of downloads in a fresh PartTally, adds that to the whole tally and settles
 * the order, so that several calls build up one tally part by part.
 */
#include "support/tally_of.hpp"

#include "analysis/part_tally.hpp"

namespace bramwick::testing {

void addDownloads(DownloadTally& tally, const NameCounts& counts) {
    PartTally part;
    // Taken from the tally before anything is recorded, so this part's places follow on from the
    // parts already added.
    part.setNextPlace(tally.nextPlace());
    for (const auto& [name, count] : counts) {
        part.recordDownloads(name, count);
    }
    tally.add(part);
    tally.settleOrder();
}

void addDownloads(DownloadTally& tally, const std::vector<std::string>& names) {
    PartTally part;
    part.setNextPlace(tally.nextPlace());
    for (const std::string& name : names) {
        part.recordDownload(name);
    }
    tally.add(part);
    tally.settleOrder();
}

DownloadTally tallyOf(const NameCounts& counts) {
    DownloadTally tally;
    addDownloads(tally, counts);
    return tally;
}

DownloadTally tallyOf(const std::vector<std::string>& names) {
    DownloadTally tally;
    addDownloads(tally, names);
    return tally;
}

NameCounts entriesOf(DownloadTally& tally) {
    // The caller may have added parts without settling them, hence the non-const reference.
    tally.settleOrder();
    NameCounts entries;
    for (std::size_t i = 0; i < tally.entryCount(); ++i) {
        entries.emplace_back(tally.entry(i).fileName, tally.entry(i).count);
    }
    return entries;
}

}  // namespace bramwick::testing
