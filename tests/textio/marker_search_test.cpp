// The marker search against a plain substring search, on random fields made
// of the marker's own letters, with pieces of the marker just past the end
// where a search that reads too far would take them.

#include "textio/byte_scan.hpp"

#include <gtest/gtest.h>

#include <cstddef>
#include <random>
#include <string>
#include <string_view>

namespace bramwick {
namespace {

TEST(FindMarker, AgreesWithAPlainSubstringSearch) {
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
            // From the start, and from a place inside.
            for (const std::size_t from : {std::size_t{0}, length / 3}) {
                const std::size_t expected = field.find(marker, from);
                ASSERT_EQ(findMarker(bytes.data(), from, length, marker),
                          expected == std::string::npos ? length : expected)
                    << "[" << field << "] for [" << marker << "] from " << from;
            }
        }
    }
}

}  // namespace
}  // namespace bramwick
