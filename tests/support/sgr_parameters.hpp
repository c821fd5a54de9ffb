#pragma once
// Reads the colour of a text out of bytes with ANSI sequences, without
// interpreting anything else: enough to tell bright green from green.

#include <string>
#include <string_view>
#include <vector>

namespace bramwick::testing {

// The parameters of the SGR sequences (ESC [ ... m) before the first `text`,
// from the last one that resets the attributes (0 or no parameter) on;
// {"text not found"} when `text` is not in `bytes`.
std::vector<std::string> sgrParametersBefore(std::string_view bytes, std::string_view text);

bool holdsParameter(const std::vector<std::string>& parameters, std::string_view wanted);

}  // namespace bramwick::testing
