// Every 4 bytes of the input as the bit pattern of a single-precision value:
// numberText must read back as the value rounded to 7 significant digits
// (halves away from zero), in the bulletins' form.

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "fuzz_check.hpp"
#include "textio/value_text.hpp"

namespace bramwick::fuzz {
namespace {

// The value rounded to 7 significant digits, from the C library's exact
// decimal expansion of it (a float has fewer than 120 significant digits).
double roundedToSevenDigits(float magnitude) {
    char exact[160];
    std::snprintf(exact, sizeof exact, "%.120e", static_cast<double>(magnitude));
    std::string digits;
    digits += exact[0];
    digits.append(exact + 2, 120);
    int exponent = std::atoi(std::strchr(exact, 'e') + 1);
    std::string kept = digits.substr(0, 7);
    if (digits[7] >= '5') {
        int at = 6;
        for (; at >= 0 && kept[static_cast<std::size_t>(at)] == '9'; --at) {
            kept[static_cast<std::size_t>(at)] = '0';
        }
        if (at < 0) {
            kept.insert(kept.begin(), '1');
            ++exponent;
        } else {
            ++kept[static_cast<std::size_t>(at)];
        }
    }
    const std::string text =
        kept.substr(0, 1) + "." + kept.substr(1, 6) + "e" + std::to_string(exponent);
    return std::strtod(text.c_str(), nullptr);
}

void requireNumberText(float value) {
    const std::string text = bramwick::numberText(value);
    FUZZ_CHECK(text.size() >= 2);
    if (!std::isfinite(value)) {
        return;
    }
    const bool negative = value < 0.0f;
    FUZZ_CHECK(text[0] == (negative ? '-' : ' '));
    const std::string body = text.substr(1);

    const std::size_t e = body.find('E');
    const std::string mantissa = body.substr(0, e);
    std::size_t digitCount = 0;
    for (const char c : mantissa) {
        FUZZ_CHECK((c >= '0' && c <= '9') || c == '.');
        digitCount += c != '.';
    }
    FUZZ_CHECK(digitCount >= 1 && digitCount <= 7);
    FUZZ_CHECK(body == "0" || body[0] != '0');  // no 0 before the point
    if (e != std::string::npos) {
        FUZZ_CHECK(body.size() >= e + 4);
        FUZZ_CHECK(body[e + 1] == '+' || body[e + 1] == '-');
    }

    char* end = nullptr;
    const double parsed = std::strtod(body.c_str(), &end);
    FUZZ_CHECK(*end == '\0');
    FUZZ_CHECK(parsed == (value == 0.0f ? 0.0 : roundedToSevenDigits(std::fabs(value))));

    // Counts, as the bulletins print them: plain digits up to 9999999.
    if (value >= 0.0f && value <= 9999999.0f && std::trunc(value) == value) {
        FUZZ_CHECK(text == " " + std::to_string(static_cast<long>(value)));
    }
}

}  // namespace
}  // namespace bramwick::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    for (std::size_t at = 0; at + 4 <= size; at += 4) {
        float value;
        std::memcpy(&value, data + at, sizeof value);
        bramwick::fuzz::requireNumberText(value);
    }
    return 0;
}
