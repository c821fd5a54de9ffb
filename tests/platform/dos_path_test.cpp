/*
 * Puts checkDosPath through tables of paths and looks at both results it can have: a raised
 * RunError, or a DosPath with drive, folders and name. No file system takes part, because the
 * platform's share of the check, refusing a drive and telling how deep a relative path starts,
 * comes from a callback made here. checkError turns the raised error into a plain value, so that
 * accepted and refused paths fit in one table. The last test watches the callback itself, since a
 * caller's platform code runs inside the check.
 */
#include "platform/dos_path.hpp"
#include "support/raised_by.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace bramwick {
namespace {

constexpr Operation operation = Operation::OpenForReading;

// A platform with every drive but Q, where a relative path starts `depth`
// folders below the root.
StartDepth platformAt(std::size_t depth) {
    // The depth is captured by value because the callback outlives this call.
    return [depth](const DosPath& parsed) {
        // The parsed drive keeps the letter case of the path, so both forms are compared.
        if (parsed.drive && (*parsed.drive == 'Q' || *parsed.drive == 'q')) {
            throw RunError(ErrorNumber::DeviceUnavailable, operation);
        }
        return depth;
    };
}

// The number the checks raise, or nothing when the path passes.
std::optional<ErrorNumber> checkError(std::string_view path, std::size_t depth) {
    const auto error = testing::raisedBy([&] { checkDosPath(path, operation, platformAt(depth)); });
    if (!error) {
        return std::nullopt;
    }
    // A wrong operation is reported here without stopping, and the number still goes back to be
    // compared.
    EXPECT_EQ(error->operation(), operation);
    return error->number();
}

struct CheckCase {
    std::string path;
    std::size_t depth;
    std::optional<ErrorNumber> expected;  // nothing: accepted
};

std::vector<CheckCase> checkCases() {
    constexpr auto ok = std::nullopt;
    constexpr auto empty = ErrorNumber::BadFileNameOrNumber;
    constexpr auto noDrive = ErrorNumber::DeviceUnavailable;
    constexpr auto bad = ErrorNumber::BadFileName;
    // The depth counts for relative paths: "a\..\..\x" at depth 1 goes to 2, 1 and 0 and passes,
    // while at depth 0 it goes to 1, 0 and then above the root. "\..\x" fails even at depth 5,
    // since a rooted path starts at 0.
    std::vector<CheckCase> cases = {
        {"", 0, empty},
        {"callers.log", 0, ok},
        {"C:\\BBS\\callers.log", 0, ok},
        {"c:callers.log", 0, ok},
        {"BBS/LOGS\\callers.log", 0, ok},
        {"C:", 0, ok},
        {"\\", 0, ok},
        {"BBS\\", 0, ok},
        {"two words.txt", 0, ok},
        {"caf\xe9.txt", 0, ok},
        {"dir\x7f\\x", 0, ok},
        // The drive is judged before the name.
        {"Q:\\x", 0, noDrive},
        {"q:x", 0, noDrive},
        {"Q:a+b*", 0, noDrive},
        // Bytes and characters no name may hold.
        {"a\x01.txt", 0, bad},
        {"a\tb", 0, bad},
        {"x\x1f\\y", 0, bad},
        // Colons: only right after a drive letter at the start.
        {"C:\\a:b", 0, bad},
        {"C:x:", 0, bad},
        {"1:\\x", 0, bad},
        {":x", 0, bad},
        {"CONS:", 0, bad},
        // Wildcards: refused in the last part only.
        {"*.log", 0, bad},
        {"BBS\\call?rs.log", 0, bad},
        {"BB*\\callers.log", 0, ok},
        {"C:\\?\\x", 0, ok},
        // Dots.
        {"a.b.c", 0, bad},
        {"dir.x.y\\file", 0, bad},
        {".log", 0, bad},
        {".hidden\\x", 0, bad},
        {"...", 0, bad},
        {"a.\\b.", 0, ok},
        {".\\callers.log", 0, ok},
        {"BBS\\.", 0, ok},
        // ".." may climb to the root of the completed path, not above it.
        {"..\\callers.log", 1, ok},
        {"..\\callers.log", 0, bad},
        {"a\\..\\..\\x", 1, ok},
        {"a\\..\\..\\x", 0, bad},
        {"a\\b\\..\\..\\..", 0, bad},
        {"..\\..\\..", 3, ok},
        {"\\..\\x", 5, bad},
        {"\\a\\..\\x", 5, ok},
        {"C:\\..", 5, bad},
        {"C:..\\x", 0, bad},
        {"C:..\\x", 1, ok},
    };
    // Unlike wildcards, these characters are refused in a folder as well as in the last part, so
    // '+' gives both "a+b.txt" and "d+\b.txt".
    for (char forbidden : std::string_view("\"+,;<=>[]|")) {
        cases.push_back({std::string("a") + forbidden + "b.txt", 0, bad});
        cases.push_back({std::string("d") + forbidden + "\\b.txt", 0, bad});
    }
    return cases;
}

TEST(DosPathCheck, AcceptsOrRefusesEachPathWithItsNumber) {
    for (const CheckCase& c : checkCases()) {
        EXPECT_EQ(checkError(c.path, c.depth), c.expected)
            << "path \"" << c.path << "\" at depth " << c.depth;
    }
}

// The parts expected of an accepted path. The name is empty when the path ends in a separator, in
// ".." or right after the drive.
struct ShapeCase {
    std::string path;
    std::size_t depth;
    std::optional<char> drive;
    bool absolute;
    std::vector<std::string> folders;
    std::string name;
};

TEST(DosPathCheck, GivesTheDriveFoldersAndNameWithDotsWorkedOut) {
    // A ".." removes the folder before it, and stays in the list when there is none to remove. In
    // "a\..\..\b" the first one cancels "a" and the second is kept, which leaves {".."}; depth 1
    // is what allows that climb.
    const std::vector<ShapeCase> cases = {
        {"callers.log", 0, std::nullopt, false, {}, "callers.log"},
        {"C:\\A\\.\\B\\..\\c.txt", 0, 'C', true, {"A"}, "c.txt"},
        {"d:x", 0, 'd', false, {}, "x"},
        {"/a//b/", 0, std::nullopt, true, {"a", "b"}, ""},
        {"a\\b\\..", 0, std::nullopt, false, {"a"}, ""},
        {"..\\..\\x", 3, std::nullopt, false, {"..", ".."}, "x"},
        {"a\\..\\..\\b", 1, std::nullopt, false, {".."}, "b"},
        {"..\\a\\..\\..\\b", 2, std::nullopt, false, {"..", ".."}, "b"},
        {"C:", 0, 'C', false, {}, ""},
    };
    for (const ShapeCase& c : cases) {
        const DosPath checked = checkDosPath(c.path, operation, platformAt(c.depth));
        EXPECT_EQ(checked.drive, c.drive) << c.path;
        EXPECT_EQ(checked.absolute, c.absolute) << c.path;
        EXPECT_EQ(checked.folders, c.folders) << c.path;
        EXPECT_EQ(checked.name, c.name) << c.path;
    }
}

TEST(DosPathCheck, AsksThePlatformAboutTheDriveOnceWithTheParsedPath) {
    int calls = 0;
    std::optional<char> drive;
    // The callback accepts drive x by returning instead of throwing; what it saw is kept outside
    // the lambda for the checks below.
    checkDosPath("x:\\a\\b", operation, [&](const DosPath& parsed) {
        ++calls;
        drive = parsed.drive;
        return std::size_t{0};
    });
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(drive, 'x');

    // An empty path is refused before the platform is asked anything.
    calls = 0;
    // The comma expression counts the call and then yields the depth, so a call made too early
    // would show in the counter.
    EXPECT_THROW(
        checkDosPath("", operation, [&](const DosPath&) { return ++calls, std::size_t{0}; }),
        RunError);
    EXPECT_EQ(calls, 0);
}

}  // namespace
}  // namespace bramwick
