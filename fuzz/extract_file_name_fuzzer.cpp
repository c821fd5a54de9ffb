// Arbitrary download fields: extractFileName must give what the literal
// cuts give (14 bytes off the front, 12 off the back, the name after the
// last backslash before the final byte, 5 more off a name holding ")"), as a
// view into the field.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

#include "analysis/extract_file_name.hpp"
#include "fuzz_check.hpp"

namespace bramwick::fuzz {
namespace {

// Positions count from 1, as in the description of the cuts.
std::optional<std::string_view> literalFileName(std::string_view field) {
    if (field.find('\\') == std::string_view::npos) {
        return std::nullopt;
    }
    const std::size_t n = field.size();
    if (n < 14 || n - 14 < 12) {
        return std::nullopt;
    }
    const std::string_view rest = field.substr(14, n - 26);
    const std::size_t m = rest.size();
    std::size_t p = m >= 1 ? m - 1 : 0;
    while (p >= 1 && rest[p - 1] != '\\') {
        --p;
    }
    if (p < 1) {
        return std::nullopt;
    }
    std::string_view name = rest.substr(p, m - p);
    if (name.find(')') != std::string_view::npos) {
        if (name.size() < 5) {
            return std::nullopt;
        }
        name = name.substr(0, name.size() - 5);
    }
    return name;
}

}  // namespace
}  // namespace bramwick::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace bramwick::fuzz;
    const std::string_view field(reinterpret_cast<const char*>(data), size);

    const std::optional<std::string_view> name = bramwick::extractFileName(field);
    const std::optional<std::string_view> expected = literalFileName(field);
    FUZZ_CHECK(name.has_value() == expected.has_value());
    if (name) {
        FUZZ_CHECK(*name == *expected);
        FUZZ_CHECK(name->data() >= field.data() + 14);
        FUZZ_CHECK(name->data() + name->size() <= field.data() + field.size() - 12);
    }
    return 0;
}
