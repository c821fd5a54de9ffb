#pragma once
// One run of the program, from switching off the break key to the exit status.

#include "platform/platform.hpp"

namespace bramwick {

// Runs every step in order; returns 0 after success, the error number after a failure.
int run(const Platform& platform);

}  // namespace bramwick
