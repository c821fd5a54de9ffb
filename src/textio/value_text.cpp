#include "textio/value_text.hpp"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>

namespace bramwick {

namespace {

constexpr int significantDigits = 7;

// The magnitude as digits d1..dn (no leading zeros) times 10 to the power of
// `exponent`, the power of the last digit.
struct Decimal {
    std::string digits;
    int exponent = 0;
};

// digits (most significant first) times factor, in place.
void multiply(std::string& digits, unsigned factor) {
    unsigned carry = 0;
    for (auto it = digits.rbegin(); it != digits.rend(); ++it) {
        const unsigned product = static_cast<unsigned>(*it - '0') * factor + carry;
        *it = static_cast<char>('0' + product % 10);
        carry = product / 10;
    }
    while (carry != 0) {
        digits.insert(digits.begin(), static_cast<char>('0' + carry % 10));
        carry /= 10;
    }
}

// The exact decimal value of a finite, non-zero magnitude. A float is
// m * 2^e with m < 2^24; for e < 0 that is m * 5^-e * 10^e, so every digit
// comes out of whole-number multiplication and nothing is ever rounded.
Decimal exactDecimal(float magnitude) {
    int binaryExponent = 0;
    const float fraction = std::frexp(magnitude, &binaryExponent);  // magnitude = fraction * 2^e
    auto mantissa = static_cast<std::uint32_t>(std::ldexp(fraction, 24));
    binaryExponent -= 24;
    while (mantissa % 2 == 0) {  // keeps the digit strings short
        mantissa /= 2;
        ++binaryExponent;
    }
    Decimal result{std::to_string(mantissa), 0};
    for (int i = 0; i < binaryExponent; ++i) {
        multiply(result.digits, 2);
    }
    for (int i = 0; i > binaryExponent; --i) {
        multiply(result.digits, 5);
        --result.exponent;
    }
    return result;
}

// Keeps the first 7 digits; a dropped part of one half or more raises the last
// kept digit (halves away from zero), and the carry may run through them all.
void roundToSignificant(Decimal& value) {
    if (value.digits.size() <= significantDigits) {
        return;
    }
    const bool roundUp = value.digits[significantDigits] >= '5';
    value.exponent += static_cast<int>(value.digits.size()) - significantDigits;
    value.digits.resize(significantDigits);
    if (!roundUp) {
        return;
    }
    auto it = value.digits.rbegin();
    for (; it != value.digits.rend() && *it == '9'; ++it) {
        *it = '0';
    }
    if (it == value.digits.rend()) {
        value.digits.insert(value.digits.begin(), '1');
    } else {
        ++*it;
    }
}

void dropTrailingZeros(Decimal& value) {
    while (value.digits.size() > 1 && value.digits.back() == '0') {
        value.digits.pop_back();
        ++value.exponent;
    }
}

std::string fixedNotation(const Decimal& value) {
    const int n = static_cast<int>(value.digits.size());
    const int whole = n + value.exponent;  // digits before the point
    if (whole <= 0) {
        std::string text(".");
        text.append(static_cast<std::size_t>(-whole), '0');
        return text + value.digits;
    }
    if (whole >= n) {
        return value.digits + std::string(static_cast<std::size_t>(whole - n), '0');
    }
    const auto split = static_cast<std::size_t>(whole);
    return value.digits.substr(0, split) + "." + value.digits.substr(split);
}

std::string exponentNotation(const Decimal& value) {
    std::string text(1, value.digits[0]);
    if (value.digits.size() > 1) {
        text += '.';
        text.append(value.digits, 1);
    }
    const int power = value.exponent + static_cast<int>(value.digits.size()) - 1;
    text += power < 0 ? "E-" : "E+";
    const std::string powerDigits = std::to_string(std::abs(power));
    if (powerDigits.size() < 2) {
        text += '0';
    }
    return text + powerDigits;
}

// The last `width` decimal digits of a non-negative value, with leading zeros,
// so the text keeps its 10 bytes whatever the clock says.
void appendDigits(std::string& text, int value, int width) {
    std::string digits(static_cast<std::size_t>(width), '0');
    for (auto it = digits.rbegin(); it != digits.rend(); ++it) {
        *it = static_cast<char>('0' + value % 10);
        value /= 10;
    }
    text += digits;
}

}  // namespace

std::string numberText(float value) {
    const std::string sign = std::signbit(value) && value != 0.0f ? "-" : " ";
    if (std::isnan(value)) {
        return " NaN";
    }
    if (std::isinf(value)) {
        return sign + "Inf";
    }
    if (value == 0.0f) {
        return " 0";
    }
    Decimal decimal = exactDecimal(std::fabs(value));
    roundToSignificant(decimal);
    dropTrailingZeros(decimal);
    const int n = static_cast<int>(decimal.digits.size());
    const bool fixed = std::abs(decimal.exponent) <= significantDigits &&
                       n + decimal.exponent <= significantDigits;
    return sign + (fixed ? fixedNotation(decimal) : exponentNotation(decimal));
}

std::string dateText(Clock& clock) {
    const LocalDate date = clock.today();
    std::string text;
    appendDigits(text, date.month, 2);
    text += '-';
    appendDigits(text, date.day, 2);
    text += '-';
    appendDigits(text, date.year, 4);
    return text;
}

}  // namespace bramwick
