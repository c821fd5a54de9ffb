#include "bulletins/title_pad.hpp"

namespace bramwick {

std::string buildTitlePad(std::string_view titleLine) {
    // A counted loop up to a limit that may end in .5 or be negative: one
    // space for each whole k from 1 while k <= (80 - length) / 2.
    const double limit = (80.0 - static_cast<double>(titleLine.size())) / 2.0;
    std::string pad;
    for (int k = 1; k <= limit; ++k) {
        pad += ' ';
    }
    return pad;
}

}  // namespace bramwick
