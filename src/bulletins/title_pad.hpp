#pragma once
// The spaces that centre the title line within 80 columns in both bulletins.

#include <string>
#include <string_view>

namespace bramwick {

std::string buildTitlePad(std::string_view titleLine);

}  // namespace bramwick
