#pragma once
// One listed slot, the same bytes in both bulletins: 20 spaces, the name, the
// spaces to the next print zone, 10 spaces and the count.

#include "analysis/download_tally.hpp"
#include "textio/output_file.hpp"

namespace bramwick {

void writeBulletinRow(OutputFile& output, const TallyEntry& entry);

}  // namespace bramwick
