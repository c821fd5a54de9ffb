// The title pad: one space per whole k from 1 while k <= (80 - length) / 2.

#include "bulletins/title_pad.hpp"

#include <gtest/gtest.h>

#include <string>

namespace bramwick {
namespace {

TEST(TitlePad, CentresTheTitleWithin80Columns) {
    struct Case {
        std::size_t titleLength;
        std::size_t padLength;
    };
    const Case cases[] = {
        {0, 40}, {1, 39}, {14, 33}, {21, 29}, {77, 1}, {78, 1}, {79, 0}, {80, 0}, {300, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(buildTitlePad(std::string(c.titleLength, 'T')), std::string(c.padLength, ' '))
            << "title of " << c.titleLength << " bytes";
    }
}

}  // namespace
}  // namespace bramwick
