#include "bulletins/bulletin_row.hpp"

#include <string>

namespace bramwick {

void writeBulletinRow(OutputFile& output, const TallyEntry& entry) {
    writeString(output, std::string(20, ' '), ItemSeparator::noSeparator);
    writeString(output, entry.fileName, ItemSeparator::nextZone);
    writeString(output, std::string(10, ' '), ItemSeparator::noSeparator);
    // Printed as the single-precision value a count was stored as.
    writeNumber(output, static_cast<float>(entry.count), ItemSeparator::lineEnd);
}

}  // namespace bramwick
