#include "bulletins/bulletin_row.hpp"

#include <string>

namespace bramwick {

void writeBulletinRow(OutputFile& output, const TopTenRow& row) {
    writeString(output, std::string(20, ' '), ItemSeparator::noSeparator);
    writeString(output, row.fileName, ItemSeparator::nextZone);
    writeString(output, std::string(10, ' '), ItemSeparator::noSeparator);
    // Printed as the single-precision value a count was stored as.
    writeNumber(output, static_cast<float>(row.count), ItemSeparator::lineEnd);
}

}  // namespace bramwick
