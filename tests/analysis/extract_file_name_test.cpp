// Taking the file name out of a download field: the cuts, the backward search
// and the cases that yield no name.

#include "analysis/extract_file_name.hpp"

#include <gtest/gtest.h>

#include <cstddef>
#include <optional>
#include <random>
#include <string>
#include <string_view>

namespace bramwick {
namespace {

// A field with `path` between the usual 14-byte head and 12-byte tail.
std::string entry(std::string_view path) {
    return "Downloaded    " + std::string(path) + " at 08:13:02";
}

TEST(ExtractFileName, CutsSearchesAndDropsAsTheEntryFormatNeeds) {
    struct Case {
        const char* what;
        std::string field;
        std::optional<std::string_view> name;
    };
    const Case cases[] = {
        {"the usual entry", entry("D:\\UP\\GAME.ZIP"), "GAME.ZIP"},
        {"the last of several backslashes", entry("D:\\A\\B\\NAME.EXT"), "NAME.EXT"},
        {"a trailing backslash is not searched", entry("D:\\UP\\GAMES\\"), "GAMES\\"},
        {"shortest cut: byte 15 a backslash, 28 bytes", "Downloaded    \\X at 08:13:02", "X"},
        {"head and tail are counted in bytes, not words",
         "12345678901234C:\\DIR\\F.ZIP123456789012", "F.ZIP"},
        {"a name with a parenthesis loses 5 bytes", entry("D:\\UP\\GAME.ZIP(123)"), "GAME.ZIP"},
        {"the parenthesis need not be among them", entry("D:\\UP\\A)B.ZIP"), "A)"},
        {"a 5-byte name with a parenthesis becomes empty", entry("D:\\UP\\(123)"), ""},
        {"no backslash anywhere", entry("GAME.ZIP"), std::nullopt},
        {"backslash only in the head", "Downloaded  \\ GAME.ZIP at 08:13:02", std::nullopt},
        {"backslash only in the tail", "Downloaded    GAME.ZIP at 08:13\\02", std::nullopt},
        // Each of these ended the run before; an odd entry now only yields no name.
        {"shorter than the head", "C:\\UP\\A.ZIP", std::nullopt},
        {"head fits, tail does not", "Downloaded    \\ at 08:13", std::nullopt},
        {"nothing between head and tail", "Downloaded \\   at 08:13:02", std::nullopt},
        {"one byte between head and tail", entry("\\"), std::nullopt},
        {"backslash only as the last byte searched", entry("GAMES\\"), std::nullopt},
        {"a name of 1 to 4 bytes with a parenthesis", entry("D:\\UP\\(1)"), std::nullopt},
        {"a name that is just a parenthesis", entry("D:\\UP\\)"), std::nullopt},
        {"the empty field", "", std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(extractFileName(c.field), c.name) << c.what << ": [" << c.field << "]";
    }
}

TEST(ExtractFileName, NameIsAViewIntoTheField) {
    const std::string field = entry("D:\\UP\\GAME.ZIP");
    const std::optional<std::string_view> name = extractFileName(field);
    ASSERT_TRUE(name.has_value());
    EXPECT_EQ(name->data(), field.data() + field.find("GAME.ZIP"));
}

// The entry format's cuts taken one by one, as they are written down.
std::optional<std::string_view> extractLiterally(std::string_view field) {
    if (field.find('\\') == std::string_view::npos || field.size() < 14) {
        return std::nullopt;
    }
    std::string_view rest = field.substr(14);
    if (rest.size() < 12) {
        return std::nullopt;
    }
    rest.remove_suffix(12);
    if (rest.size() < 2) {
        return std::nullopt;
    }
    const std::size_t separator = rest.substr(0, rest.size() - 1).rfind('\\');
    if (separator == std::string_view::npos) {
        return std::nullopt;
    }
    std::string_view name = rest.substr(separator + 1);
    if (name.find(')') != std::string_view::npos) {
        if (name.size() < 5) {
            return std::nullopt;
        }
        name.remove_suffix(5);
    }
    return name;
}

TEST(ExtractFileName, AgreesWithTheCutsTakenOneByOne) {
    // Backslashes and parentheses thick enough to fall on every edge of the
    // searches: the head, the tail, the last byte and 16-byte steps.
    constexpr std::string_view alphabet = "\\\\)AB. ";
    std::mt19937 random(1994);
    for (int round = 0; round < 50000; ++round) {
        std::string field(random() % 80, ' ');
        for (char& byte : field) {
            byte = random() % 3 == 0 ? alphabet[random() % alphabet.size()] : 'N';
        }
        ASSERT_EQ(extractFileName(field), extractLiterally(field)) << "[" << field << "]";
    }
}

}  // namespace
}  // namespace bramwick
