#pragma once
// The platform services that one run uses, handed to it together: each a
// reference to a part that lives as long as the platform, the terminal's
// parts among them.

#include "platform/break_key.hpp"
#include "platform/clock.hpp"
#include "platform/file_system.hpp"
#include "platform/terminal.hpp"

namespace bramwick {

struct Platform {
    FileSystem& files;
    Terminal terminal;
    BreakKey& breakKey;
    Clock& clock;
};

}  // namespace bramwick
