/*
 * Collects the SGR parameters in force where a text first appears, by walking the escape sequences
 * before it and starting afresh at a reset.
 */
#include "support/sgr_parameters.hpp"

#include <algorithm>

namespace bramwick::testing {

std::vector<std::string> sgrParametersBefore(std::string_view bytes, std::string_view text) {
    const std::size_t at = bytes.find(text);
    if (at == std::string_view::npos) {
        return {"text not found"};
    }
    std::vector<std::string> parameters;
    // Also ends when no sequence is left, as npos is greater than any position.
    for (std::size_t start = bytes.find("\x1b["); start < at;
         start = bytes.find("\x1b[", start + 1)) {
        // Parameters and intermediates run up to the final byte, 0x40 to 0x7E.
        std::size_t end = start + 2;
        while (end < bytes.size() && (bytes[end] < 0x40 || bytes[end] > 0x7E)) {
            ++end;
        }
        // Passes over sequences that end in another letter, such as ESC [ K, and one still
        // unfinished where the text starts.
        if (end >= at || bytes[end] != 'm') {
            continue;
        }
        // ESC [ 1;32 m gives "1" and "32"; ESC [ m gives one empty parameter, which resets as "0"
        // does.
        std::vector<std::string> these{""};
        for (std::size_t i = start + 2; i < end; ++i) {
            if (bytes[i] == ';') {
                these.emplace_back();
            } else {
                these.back() += bytes[i];
            }
        }
        if (these.front().empty() || these.front() == "0") {
            parameters.clear();
        }
        parameters.insert(parameters.end(), these.begin(), these.end());
    }
    return parameters;
}

bool holdsParameter(const std::vector<std::string>& parameters, std::string_view wanted) {
    return std::find(parameters.begin(), parameters.end(), wanted) != parameters.end();
}

}  // namespace bramwick::testing
