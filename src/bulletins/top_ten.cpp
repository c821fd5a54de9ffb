/*
 * Turns the ranking into ten finished rows and prints them. The constructor settles names and
 * counts once, and printing just reads them. The rows own their strings, so `ranked` need not
 * outlive the constructor.
 */
#include "bulletins/top_ten.hpp"

#include <algorithm>
#include <string_view>

namespace bramwick {

namespace {

// Adds one space at most and does not pad to 8: "abc" becomes 4 bytes.
std::string listedName(std::string_view fileName) {
    std::string listed(fileName.empty() ? "No File Name" : fileName);
    if (listed.size() < 8) {
        listed += ' ';
    }
    return listed;
}

}  // namespace

// With 3 ranked entries, rows 3 to 9 read "No File Name" with count 0.
TopTen::TopTen(std::span<const TallyEntry> ranked) {
    const std::size_t listed = std::min(ranked.size(), rowCount);
    for (std::size_t row = 0; row < rowCount; ++row) {
        const TallyEntry entry = row < listed ? ranked[row] : TallyEntry{};
        rows_[row] = TopTenRow{listedName(entry.fileName), entry.count};
    }
}

// A float holds every whole number up to 16777216; a count of 16777217 is rounded to that.
void writeTopTenRows(OutputFile& output, const TopTen& topTen) {
    for (const TopTenRow& row : topTen.rows()) {
        output.writeString(std::string(20, ' '), ItemSeparator::noSeparator);
        output.writeString(row.fileName, ItemSeparator::nextZone);
        output.writeString(std::string(10, ' '), ItemSeparator::noSeparator);
        // Printed as the single-precision value a count was stored as.
        output.writeNumber(static_cast<float>(row.count), ItemSeparator::lineEnd);
    }
}

}  // namespace bramwick
