// The text of single-precision values: digits rounded from the value's exact
// decimal expansion, halves away from zero, in fixed or exponent notation;
// and the date text: MM-DD-YYYY of the clock's date, read afresh at each call.

#include "textio/value_text.hpp"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <random>
#include <string>

#include "support/scripted_clock.hpp"

namespace bramwick {
namespace {

struct Case {
    float value;
    const char* text;
};

void expectTexts(const Case* begin, const Case* end) {
    for (const Case* c = begin; c != end; ++c) {
        EXPECT_EQ(numberText(c->value), c->text) << "value " << c->value;
    }
}

TEST(NumberText, FixedAndExponentNotation) {
    const Case cases[] = {
        {0.0f, " 0"},
        {-0.0f, " 0"},
        {7.0f, " 7"},
        {10.0f, " 10"},
        {100.0f, " 100"},
        {1000000.0f, " 1000000"},
        {1234567.0f, " 1234567"},
        {9999999.0f, " 9999999"},
        {10000000.0f, " 1E+07"},
        {-10000000.0f, "-1E+07"},
        {12345678.0f, " 1.234568E+07"},
        {0.5f, " .5"},
        {-1.5f, "-1.5"},
        {1.0f / 3.0f, " .3333333"},
        {2.0f / 3.0f, " .6666667"},
        {0.3f, " .3"},
        {123.456f, " 123.456"},
        {12345.67f, " 12345.67"},
        {0.1234567f, " .1234567"},
        {0.0000001f, " .0000001"},
        {0.00000012f, " 1.2E-07"},
        {0.00000015f, " 1.5E-07"},
        {0.01234567f, " 1.234567E-02"},
        {-1e-10f, "-1E-10"},
        {1e38f, " 1E+38"},
        {std::numeric_limits<float>::max(), " 3.402823E+38"},
        {std::numeric_limits<float>::min(), " 1.175494E-38"},
        {std::numeric_limits<float>::denorm_min(), " 1.401298E-45"},
        {std::exp2(-15.0f), " 3.051758E-05"},
    };
    expectTexts(std::begin(cases), std::end(cases));
}

// Exact halves go away from zero, where round-half-to-even would differ; the
// stored values just below a power of ten carry through all seven digits.
TEST(NumberText, RoundsHalvesAwayFromZeroAndCarries) {
    const Case cases[] = {
        {1234566.5f, " 1234567"},
        {1234567.5f, " 1234568"},
        {-1234566.5f, "-1234567"},
        {8388607.5f, " 8388608"},
        {123456.25f, " 123456.3"},
        {123456.75f, " 123456.8"},
        {999999.9375f, " 999999.9"},        // the dropped part is below one half
        {0.01f, " .01"},                    // stored as 0.0099999997764...
        {0.000001f, " .000001"},            // 9.9999999747e-07
        {1e-9f, " 1E-09"},                  // 9.9999997172e-10
        {99999997952.0f, " 1E+11"},         // the float nearest 1e11
        {99999989760.0f, " 9.999999E+10"},  // the one below it does not carry
    };
    expectTexts(std::begin(cases), std::end(cases));
}

TEST(NumberText, InfinitiesAndNaNHaveAText) {
    EXPECT_EQ(numberText(std::numeric_limits<float>::infinity()), " Inf");
    EXPECT_EQ(numberText(-std::numeric_limits<float>::infinity()), "-Inf");
    EXPECT_EQ(numberText(std::numeric_limits<float>::quiet_NaN()), " NaN");
}

// Over values of every magnitude: the text reads back as the value to within
// half a unit of its seventh significant digit, with at most seven digits.
TEST(NumberText, ReadsBackWithinHalfAUnitOfTheSeventhDigit) {
    std::mt19937 random(20240501);
    int checked = 0;
    while (checked < 20000) {
        const auto value = std::bit_cast<float>(static_cast<std::uint32_t>(random()));
        if (!std::isfinite(value) || value == 0.0f) {
            continue;
        }
        ++checked;
        const std::string text = numberText(value);
        ASSERT_EQ(text[0], value < 0 ? '-' : ' ') << text;
        char* end = nullptr;
        const double back = std::strtod(text.c_str() + 1, &end);
        ASSERT_EQ(*end, '\0') << text;
        const std::string mantissa = text.substr(1, text.find('E') - 1);
        int digits = 0;
        for (const char c : mantissa.substr(mantissa.find_first_of("123456789"))) {
            digits += c >= '0' && c <= '9' ? 1 : 0;
        }
        EXPECT_LE(digits, 7) << text;
        const double magnitude = std::fabs(static_cast<double>(value));
        const double unit = std::pow(10.0, std::floor(std::log10(magnitude)) - 6);
        EXPECT_LE(std::fabs(back - magnitude), unit / 2 * (1 + 1e-9))
            << "value " << static_cast<double>(value) << " text " << text;
    }
}

TEST(DateText, MonthDayAndYearWithLeadingZeros) {
    testing::ScriptedClock clock(
        {{2000, 1, 1}, {2099, 12, 31}, {2100, 1, 1}, {1995, 12, 21}, {2001, 3, 5}});
    EXPECT_EQ(dateText(clock), "01-01-2000");
    EXPECT_EQ(dateText(clock), "12-31-2099");
    EXPECT_EQ(dateText(clock), "01-01-2100");
    EXPECT_EQ(dateText(clock), "12-21-1995");
    EXPECT_EQ(dateText(clock), "03-05-2001");
}

}  // namespace
}  // namespace bramwick
