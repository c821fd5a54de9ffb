// The marker test against a plain substring search, on random fields made of
// the marker's own letters, with pieces of the marker just past the field's
// end where a search that reads too far would take them.

#include "analysis/marker_search.hpp"

#include <gtest/gtest.h>

#include <cstddef>
#include <random>
#include <string>
#include <string_view>

namespace bramwick {
namespace {

TEST(HoldsMarker, AgreesWithAPlainSubstringSearch) {
    const std::string markers[] = {"Downloaded", "D", "dd", "Downloaded files"};
    std::mt19937 random(1995);
    for (const std::string& marker : markers) {
        const std::string letters = marker + " x";
        for (int round = 0; round < 20000; ++round) {
            std::string field;
            const std::size_t length = random() % 70;
            while (field.size() < length) {
                switch (random() % 8) {
                    case 0:
                        field += marker;
                        break;
                    case 1: {
                        std::string nearMiss = marker;
                        nearMiss[random() % nearMiss.size()] = 'x';
                        field += nearMiss;
                        break;
                    }
                    default:
                        field += letters[random() % letters.size()];
                }
            }
            field.resize(length);
            // What follows the field in memory is not the field.
            const std::string bytes = field + marker.substr(1) + std::string(fieldPadding, 'd');
            const std::string_view view(bytes.data(), field.size());
            ASSERT_EQ(holdsMarker(view, marker), field.find(marker) != std::string::npos)
                << "[" << field << "] for [" << marker << "]";
        }
    }
}

}  // namespace
}  // namespace bramwick
