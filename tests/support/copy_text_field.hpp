#pragma once
// A field of PostgreSQL's COPY text format read back as COPY reads it, to
// check what the listing's names stand for.

#include <optional>
#include <string>
#include <string_view>

namespace bramwick::testing {

// The bytes that `field` (without its tabs) stands for: \b \f \n \r \t \v,
// one to three octal digits, \x and one or two hex digits, any other byte
// after a backslash as itself. Nothing for the null marker \N and for a
// field that ends in a lone backslash, which COPY would not load as a name.
std::optional<std::string> copyTextField(std::string_view field);

}  // namespace bramwick::testing
