// loadSettings on bramwick.cfg files of many shapes: the values it keeps, the
// failures it raises, and the file closed either way.

#include "run/settings.hpp"

#include <gtest/gtest.h>

#include <array>
#include <optional>
#include <string>

#include "support/memory_file_system.hpp"
#include "support/raised_by.hpp"

namespace bramwick {
namespace {

using Values = std::array<std::string, 5>;

// The expected arrays below use this order: log directory, bulletin directory, ANSI file, plain
// file, title. Arrays compare position by position, so a change of order here must be made in
// those too.
Values valuesOf(const Settings& settings) {
    return {settings.logDirectory, settings.bulletinDirectory, settings.ansiBulletinFile,
            settings.plainBulletinFile, settings.titleLine};
}

// When loadSettings raises a RunError, the assignment to values is never reached, so a failed load
// leaves values empty and sets failure alone.
struct Outcome {
    std::optional<Values> values;        // after a successful load
    std::optional<ErrorNumber> failure;  // or the error it raised
};

Outcome load(testing::MemoryFileSystem& files) {
    Outcome outcome;
    if (const std::optional<RunError> error =
            testing::raisedBy([&] { outcome.values = valuesOf(loadSettings(files)); })) {
        outcome.failure = error->number();
    }
    return outcome;
}

const std::string sevenLines =
    "C:\\BBS\\\r\nC:\\BBS\\BULL\\\r\nTOPTEN.ANS\r\nTOPTEN.TXT\r\nfifth\r\nTop Files\r\nseventh\r\n";
const Values sevenValues = {"C:\\BBS\\", "C:\\BBS\\BULL\\", "TOPTEN.ANS", "TOPTEN.TXT",
                            "Top Files"};

TEST(LoadSettings, KeepsValuesOrFails) {
    struct Case {
        const char* name;
        std::optional<std::string> content;  // none: there is no bramwick.cfg
        std::optional<Values> values;
        std::optional<ErrorNumber> failure;
    };
    // Seven values must be there though only five are kept: the fifth and the seventh are read
    // past. A comma outside quotes ends a value as a line end does, so L1a,L1b moves the rest
    // along by one: L2 and L3 become the file names, L4 is passed over and L5 is the title. In the
    // title cut at a comma, the part after it serves as the seventh value, which is why six lines
    // are enough there.
    const Case cases[] = {
        {"seven lines", sevenLines, sevenValues, std::nullopt},
        {"eight lines", sevenLines + "eighth, \"never closed\r\n", sevenValues, std::nullopt},
        {"seventh line without line end", sevenLines.substr(0, sevenLines.size() - 2), sevenValues,
         std::nullopt},
        {"empty and blank values", "\r\n\r\n\r\nTOPTEN.TXT\r\n\r\n   \r\n\r\n",
         Values{"", "", "", "TOPTEN.TXT", ""}, std::nullopt},
        {"comma in line 1", "L1a,L1b\r\nL2\r\nL3\r\nL4\r\nL5\r\nL6\r\nL7\r\n",
         Values{"L1a", "L1b", "L2", "L3", "L5"}, std::nullopt},
        {"quoted title with a comma", "A\r\nB\r\nC\r\nD\r\n\r\n\" Top,Files \"\r\n\r\n",
         Values{"A", "B", "C", "D", " Top,Files "}, std::nullopt},
        {"title with leading spaces", "A\r\nB\r\nC\r\nD\r\n\r\n   Top Files\r\n\r\n",
         Values{"A", "B", "C", "D", "Top Files"}, std::nullopt},
        {"title cut at a comma", "A\r\nB\r\nC\r\nD\r\n\r\nFiles of the week, by popularity\r\n",
         Values{"A", "B", "C", "D", "Files of the week"}, std::nullopt},
        {"six lines", "A\r\nB\r\nC\r\nD\r\nE\r\nTitle\r\n", std::nullopt,
         ErrorNumber::InputPastEndOfFile},
        {"Ctrl-Z before the seventh value",
         "A\r\nB\r\nC\r\nD\r\nE\r\nTitle\r\n\x1a"
         "seventh\r\n",
         std::nullopt, ErrorNumber::InputPastEndOfFile},
        {"LF line ends", "A\nB\nC\nD\nE\nTitle\nG\n", std::nullopt,
         ErrorNumber::InputPastEndOfFile},
        {"empty file", "", std::nullopt, ErrorNumber::InputPastEndOfFile},
        {"no file", std::nullopt, std::nullopt, ErrorNumber::FileNotFound},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testing::MemoryFileSystem files;
        if (c.content) {
            files.addFile(settingsFileName, *c.content);
        }
        const Outcome outcome = load(files);
        EXPECT_EQ(outcome.values, c.values);
        EXPECT_EQ(outcome.failure, c.failure);
        EXPECT_EQ(files.openFiles(), 0);
    }
}

TEST(LoadSettings, ReadFailureReleasesTheFile) {
    testing::MemoryFileSystem files;
    files.addFile(settingsFileName, sevenLines);
    files.setReadChunk(8);
    files.failRead(3, ErrorNumber::PermissionDenied);
    const Outcome outcome = load(files);
    EXPECT_EQ(outcome.failure, ErrorNumber::PermissionDenied);
    EXPECT_EQ(files.openFiles(), 0);
}

}  // namespace
}  // namespace bramwick
