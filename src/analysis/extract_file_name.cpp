#include "analysis/extract_file_name.hpp"

#include <cstddef>

namespace bramwick {

namespace {

// A download entry reads "Downloaded    D:\UP\GAME.ZIP at 08:13:02": the
// path stands between a head of 14 bytes and a tail of 12.
constexpr std::size_t headCut = 14;
constexpr std::size_t tailCut = 12;
// Bytes dropped from the end of a name that holds a closing parenthesis.
constexpr std::size_t bracketCut = 5;

}  // namespace

std::optional<std::string_view> extractFileName(std::string_view field) {
    if (field.find('\\') == std::string_view::npos) {
        return std::nullopt;
    }
    if (field.size() < headCut + tailCut) {
        return std::nullopt;
    }
    const std::string_view rest = field.substr(headCut, field.size() - headCut - tailCut);
    // The last byte is never taken as the separator, so a path that ends in a
    // backslash names its last folder.
    if (rest.size() < 2) {
        return std::nullopt;
    }
    const std::size_t separator = rest.substr(0, rest.size() - 1).rfind('\\');
    if (separator == std::string_view::npos) {
        return std::nullopt;
    }
    std::string_view name = rest.substr(separator + 1);
    if (name.find(')') != std::string_view::npos) {
        if (name.size() < bracketCut) {
            return std::nullopt;
        }
        name.remove_suffix(bracketCut);
    }
    return name;
}

}  // namespace bramwick
