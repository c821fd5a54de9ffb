#include "textio/date_text.hpp"

namespace bramwick {

namespace {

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
