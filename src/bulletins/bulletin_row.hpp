#pragma once
// One listed row, the same bytes in both bulletins: 20 spaces, the name, the
// spaces to the next print zone, 10 spaces and the count.

#include "bulletins/top_ten.hpp"
#include "textio/output_file.hpp"

namespace bramwick {

void writeBulletinRow(OutputFile& output, const TopTenRow& row);

}  // namespace bramwick
