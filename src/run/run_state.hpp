#pragma once
// The values that the steps of a run share, owned by the run and handed to
// each step by reference.

#include <string>

#include "analysis/download_tally.hpp"
#include "run/settings.hpp"

namespace bramwick {

struct RunState {
    Settings settings;
    std::string titlePad;
    DownloadTally tally;
};

}  // namespace bramwick
