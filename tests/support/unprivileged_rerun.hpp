#pragma once
// Runs tests of this very test program again as an ordinary user (nobody):
// root ignores file permissions, and CI runs as root.

#include <string>

namespace bramwick::testing {

// Runs the tests that match a GoogleTest filter again, by setpriv, as user
// and group 65534 with no supplementary groups; the calling test fails unless
// they ran, none was skipped and all passed.
void expectPassAsOrdinaryUser(const std::string& filter);

}  // namespace bramwick::testing
