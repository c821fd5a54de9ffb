// The field reader, with the file delivered in reads of many sizes so that
// every rule also holds where a block ends.

#include "textio/input_file.hpp"

#include <gtest/gtest.h>

#include <cstddef>
#include <limits>
#include <optional>
#include <ostream>
#include <random>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "support/memory_file_system.hpp"
#include "support/raised_by.hpp"

namespace bramwick {
namespace {

using namespace std::string_literals;

// The largest size_t, more than any content here holds, so this chunk setting does not split a
// read.
constexpr std::size_t wholeFile = std::numeric_limits<std::size_t>::max();
// Small reads end inside a CR LF pair: "abc\r\ndef" in reads of 2 comes as ab, c CR, LF d, ef, and
// in reads of 1 a read ends after each byte.
constexpr std::size_t chunkSizes[] = {1, 2, 3, 7, wholeFile};
constexpr const char* path = "C:\\BBS\\FIELDS.TXT";

struct Failure {
    ErrorNumber number;
    Operation operation;
    bool operator==(const Failure&) const = default;
};

void PrintTo(const Failure& failure, std::ostream* out) {
    *out << errorMessage(failure.number) << " (operation " << static_cast<int>(failure.operation)
         << ")";
}

// Runs the action and gives the failure it raised, or none when it returned normally, so a
// comparison with an expected failure also fails when nothing was raised.
template <typename Action>
std::optional<Failure> failureOf(Action action) {
    if (const auto error = testing::raisedBy(action)) {
        return Failure{error->number(), error->operation()};
    }
    return std::nullopt;
}

// Operation::ReadField marks an error the reader itself raises about a field; a failed read of the
// file below it carries Operation::ReadBlock instead, as ReadErrorsPassThroughAndReleaseTheFile
// checks.
const Failure pastEnd{ErrorNumber::InputPastEndOfFile, Operation::ReadField};
const Failure tooLong{ErrorNumber::IllegalFunctionCall, Operation::ReadField};

// One call on the reader and what it must give.
struct Step {
    // NotAtEnd and ReadPastEnd are separate steps because both can hold at one place: after the
    // abc of "abc\r\n  " two spaces are left, so the file is not at its end, yet no field can be
    // read.
    enum Kind { Read, AtEnd, NotAtEnd, ReadPastEnd } kind;
    std::string value;  // of a Read
};

Step read(std::string value) {
    return {Step::Read, std::move(value)};
}
const Step atEnd{Step::AtEnd, {}};
const Step notAtEnd{Step::NotAtEnd, {}};
const Step readPastEnd{Step::ReadPastEnd, {}};

struct Case {
    std::string content;
    std::vector<Step> steps;
};

// Takes the steps and then checks that the file is used up. With askFirst an
// end test comes before every read, which must change nothing.
void follow(InputFile& input, const std::vector<Step>& steps, bool askFirst) {
    for (const Step& step : steps) {
        switch (step.kind) {
            case Step::Read:
                // Only a Read step implies that the end is not reached; before ReadPastEnd the
                // answer may be either, so a case states it in a step of its own.
                if (askFirst) {
                    EXPECT_FALSE(input.atEndOfFile());
                }
                EXPECT_EQ(input.readField(), step.value);
                break;
            case Step::AtEnd:
                EXPECT_TRUE(input.atEndOfFile());
                break;
            case Step::NotAtEnd:
                EXPECT_FALSE(input.atEndOfFile());
                break;
            case Step::ReadPastEnd:
                EXPECT_EQ(failureOf([&] { input.readField(); }), pastEnd);
                break;
        }
    }
    EXPECT_TRUE(input.atEndOfFile());
    // A failed read must leave the reader at the end, so this holds also for cases that have
    // already read past it.
    EXPECT_EQ(failureOf([&] { input.readField(); }), pastEnd);
}

TEST(InputFile, ReadsFieldsByTheRules) {
    // The rules the table pins down: a comma or a CR ends a field, with an LF after that CR taken
    // along. Any other LF in an unquoted field is dropped and takes one following CR with it, so
    // "abc\n\r\rdef" gives abc at the second CR, then def. Leading spaces and tabs are skipped,
    // trailing spaces cut, trailing tabs kept. A quoted field keeps commas and line ends and runs
    // to the end of the file when unclosed. NUL bytes are dropped, and Ctrl-Z ends the file.
    const Case cases[] = {
        {"abc\r\ndef\r\n", {read("abc"), read("def"), atEnd}},
        {"abc\r\ndef", {read("abc"), read("def"), atEnd}},
        {"abc\rdef\r\n", {read("abc"), read("def")}},
        {"abc\ndef\n", {read("abcdef")}},
        {"abc\n\rdef\r\n", {read("abcdef")}},
        {"abc\n\r\rdef\r\n", {read("abc"), read("def")}},
        {"\r\n", {read(""), atEnd}},
        {"  \r\n", {read("")}},
        {"\t \r\n", {read("")}},
        {"  abc  \r\n", {read("abc")}},
        {"\tabc\t\r\n", {read("abc\t")}},
        {"abc,def\r\n", {read("abc"), read("def")}},
        {"abc,\r\n", {read("abc"), read("")}},
        {"\"a,b\"\r\n", {read("a,b")}},
        {"\"ab\"cd\r\n", {read("ab"), read("cd")}},
        {" \" ab \"\r\n", {read(" ab ")}},
        {"\"ab\"  ,cd\r\n", {read("ab"), read("cd")}},
        {"\"ab\r\ncd", {read("ab\r\ncd")}},
        {"\t\"ab\"cd\r\n", {read("ab")}},
        {"a\0b\r\n"s, {read("ab")}},
        {"abc\x1a"
         "def\r\n",
         {read("abc"), atEnd}},
        {"abc\r\n\x1a", {read("abc"), atEnd}},
        {"abc\r\n  ", {read("abc"), notAtEnd, readPastEnd, atEnd}},
        {"", {atEnd, readPastEnd}},
        // Around the closing quote and the dropped bytes.
        {"\"a\0b\"\r\n"s, {read("ab")}},
        {"\"ab\"  \r\ncd\r\n", {read("ab"), read("cd")}},
        {"\"ab\"\rcd", {read("ab"), read("cd")}},
        {"\"ab\"\ncd\r\n", {read("ab"), read("cd")}},
        {"\"ab\"", {read("ab"), atEnd}},
        {"abc\n\n\rdef\r\n", {read("abcdef")}},
        {"abc\n\r\ndef\r\n", {read("abcdef")}},
        {"\x1a", {atEnd, readPastEnd}},
    };
    for (const Case& c : cases) {
        for (const std::size_t chunk : chunkSizes) {
            for (const bool askFirst : {false, true}) {
                SCOPED_TRACE(::testing::Message()
                             << ::testing::PrintToString(c.content) << " in reads of " << chunk
                             << (askFirst ? ", asking for the end before each read" : ""));
                testing::MemoryFileSystem files;
                files.addFile(path, c.content);
                files.setReadChunk(chunk);
                InputFile input = openInput(files, path);
                follow(input, c.steps, askFirst);
                input.close();
                EXPECT_EQ(files.openFiles(), 0);
            }
        }
    }
}

// Bytes that tell their place, so that a lost or doubled piece shows.
std::string pattern(std::size_t length, char first) {
    std::string bytes(length, ' ');
    for (std::size_t i = 0; i < length; ++i) {
        // Only 23 letters are used, a to w or A to W, so the pattern holds no separators, and a
        // lost piece of 4096 bytes shifts it by 4096 % 23 = 2 letters and shows.
        bytes[i] = static_cast<char>(first + i % 23);
    }
    return bytes;
}

TEST(InputFile, LongFieldsComeOutWhole) {
    // Together more than one block of the reader, so that one line also
    // straddles the end of its first block.
    const std::string quoted = "ab,\r\ncd" + pattern(32766 - 7, 'a');
    // The quoted field is 7 + (32766 - 7) = 32766 bytes long, like the third one. The content
    // comes to 125844 bytes: 125832 in the fields and 12 in quotes and line ends.
    const std::vector<std::string> fields = {pattern(300, 'A'), pattern(30000, 'a'),
                                             pattern(32766, 'A'), pattern(30000, 'a'), quoted};
    std::string content;
    for (std::size_t i = 0; i + 1 < fields.size(); ++i) {
        content += fields[i] + "\r\n";
    }
    content += "\"" + quoted + "\"\r\n";

    for (const std::size_t chunk :
         {std::size_t{1}, std::size_t{255}, std::size_t{4096}, wholeFile}) {
        SCOPED_TRACE(::testing::Message() << "reads of " << chunk);
        testing::MemoryFileSystem files;
        files.addFile(path, content);
        files.setReadChunk(chunk);
        InputFile input = openInput(files, path);
        for (const std::string& field : fields) {
            ASSERT_FALSE(input.atEndOfFile());
            EXPECT_EQ(input.readField(), field);
        }
        EXPECT_TRUE(input.atEndOfFile());
        input.close();
    }
}

// The field's 6 letters lie in a content of 240008 bytes, so the reader must carry a half-built
// field across many reads, at least 59 of them at 4096 bytes each.
TEST(InputFile, BytesThatAreNotCollectedSpanBlocks) {
    // Skipped spaces and dropped bytes do not count towards a field's length,
    // however many of them a field spans.
    const std::string content = std::string(100000, ' ') + "ab" + std::string(70000, '\0') + "cd" +
                                std::string(70000, '\n') + "ef\r\n";
    for (const std::size_t chunk : {std::size_t{4096}, wholeFile}) {
        SCOPED_TRACE(::testing::Message() << "reads of " << chunk);
        testing::MemoryFileSystem files;
        files.addFile(path, content);
        files.setReadChunk(chunk);
        InputFile input = openInput(files, path);
        EXPECT_EQ(input.readField(), "abcdef");
        EXPECT_TRUE(input.atEndOfFile());
        input.close();
    }
}

// Fields are tried at the limit and one byte over it, unquoted and in quotes. What counts is the
// bytes collected: leading spaces and a NUL are free, so "x\0x" adds 2 and the other
// maxFieldLength - 2 reach the limit exactly.
TEST(InputFile, FieldLengthLimit) {
    const std::string longest(maxFieldLength, 'x');
    struct Limit {
        std::string content;
        std::optional<std::string> value;  // none: the read fails as too long
    };
    const Limit limits[] = {
        {longest + "\r\n", longest},
        {longest + "x\r\n", std::nullopt},
        {"\"" + longest + "\"\r\n", longest},
        {"\"" + longest + "x\"\r\n", std::nullopt},
        {"   " + longest + "\r\n", longest},
        {"x\0x"s + std::string(maxFieldLength - 2, 'x') + "\r\n", longest},
        // Trailing spaces are collected before they are cut off.
        {longest + " \r\n", std::nullopt},
    };
    for (const Limit& limit : limits) {
        for (const std::size_t chunk : {std::size_t{1000}, wholeFile}) {
            SCOPED_TRACE(::testing::Message()
                         << limit.content.size() << " bytes in reads of " << chunk);
            testing::MemoryFileSystem files;
            files.addFile(path, limit.content);
            files.setReadChunk(chunk);
            InputFile input = openInput(files, path);
            if (limit.value) {
                EXPECT_EQ(input.readField(), *limit.value);
                EXPECT_TRUE(input.atEndOfFile());
            } else {
                EXPECT_EQ(failureOf([&] { input.readField(); }), tooLong);
            }
        }
    }
}

// Where readField() raises an error, next() returns no value, and the following read goes on
// behind the field passed over. A line one byte too long followed by abc thus gives none and then
// abc.
TEST(InputFile, CallerLogReadsPassOverWhatEndsOtherReads) {
    const std::string longest(maxFieldLength, 'x');
    struct LogCase {
        std::string content;
        std::vector<std::optional<std::string>> reads;  // none: passed over, or only spaces left
    };
    // In the last case the lone LF is dropped, not taken as a line end, so 40000 + 2 letters form
    // one field that is too long, and only abc is read after it.
    const LogCase cases[] = {
        {"abc,def\r\n", {"abc", "def"}},
        {"abc\r\n  ", {"abc", std::nullopt}},
        {"  ", {std::nullopt}},
        {longest + "\r\nabc\r\n", {longest, "abc"}},
        {longest + "x\r\nabc\r\n", {std::nullopt, "abc"}},
        {longest + " \r\nabc\r\n", {std::nullopt, "abc"}},
        {"ab,\"" + longest + "\",cd\r\n", {"ab", longest, "cd"}},
        // A stray quote swallows lines and commas up to the next quote.
        {"ab\r\n\"" + longest + "\r\nx,y\"  ,cd\r\n", {"ab", std::nullopt, "cd"}},
        {"\"" + std::string(100000, 'q') + "\"cd\r\n", {std::nullopt, "cd"}},
        {"\"" + longest + "x", {std::nullopt}},
        {std::string(40000, 'y') + "\nyy\r\nabc\r\n", {std::nullopt, "abc"}},
    };
    for (const LogCase& c : cases) {
        for (const std::size_t chunk :
             {std::size_t{1}, std::size_t{7}, std::size_t{4096}, wholeFile}) {
            SCOPED_TRACE(::testing::Message() << c.content.size() << " bytes ("
                                              << ::testing::PrintToString(c.content.substr(0, 12))
                                              << "...) in reads of " << chunk);
            testing::MemoryFileSystem files;
            files.addFile(path, c.content);
            files.setReadChunk(chunk);
            InputFile input = openInput(files, path);
            for (const std::optional<std::string>& expected : c.reads) {
                // Spaces alone do not count as the end, so the reader must answer false here even
                // when next() then finds no field.
                ASSERT_FALSE(input.atEndOfFile());
                const std::optional<std::string_view> value = input.next();
                EXPECT_EQ(value.has_value(), expected.has_value());
                if (value && expected) {
                    EXPECT_EQ(*value, *expected);
                }
            }
            EXPECT_TRUE(input.atEndOfFile());
            input.close();
        }
    }
}

// Every caller-log read of the file, as the scan makes them.
std::vector<std::optional<std::string>> logReads(const std::string& content, std::size_t chunk) {
    testing::MemoryFileSystem files;
    files.addFile(path, content);
    files.setReadChunk(chunk);
    InputFile input = openInput(files, path);
    std::vector<std::optional<std::string>> reads;
    // An empty result does not stop the loop, as more fields may follow one that was passed over;
    // only the end test does.
    while (!input.atEndOfFile()) {
        const std::optional<std::string_view> value = input.next();
        reads.push_back(value ? std::optional<std::string>(*value) : std::nullopt);
    }
    input.close();
    return reads;
}

// Compares the two ways of reading with each other, so no expected fields are needed and the
// contents can be random.
TEST(InputFile, ReadsInOneBlockAgreeWithReadsByteByByte) {
    // Reads of one byte leave no field inside a block, so the general rules
    // read everything; whole reads take the short way wherever they can.
    constexpr std::string_view pieces[] = {
        "Downloaded", "    ",    " ",  "\t", ",",
        "\r\n",       "\r",      "\n", "\"", std::string_view("\0", 1),
        "x",          "\r\n\r\n"};
    std::mt19937 random(12);
    for (int round = 0; round < 3000; ++round) {
        std::string content;
        const std::size_t count = random() % 40;
        for (std::size_t i = 0; i < count; ++i) {
            content += pieces[random() % std::size(pieces)];
        }
        // About one content in 20 gets a Ctrl-Z and then itself once more, so a way of reading
        // that went on behind the Ctrl-Z would give additional fields and differ.
        if (random() % 20 == 0) {
            content += "\x1a" + content;
        }
        ASSERT_EQ(logReads(content, wholeFile), logReads(content, 1))
            << ::testing::PrintToString(content);
    }
}

// The third read brings the Ctrl-Z along with the g behind it. Both the end test and the failing
// readField() must then answer from what is already there: a fourth read would raise
// DeviceIoError, which is not pastEnd.
TEST(InputFile, NothingAfterACtrlZIsRead) {
    testing::MemoryFileSystem files;
    // Reads of 4: "abc\r", "\ndef", "\r\n\x1a" "g"; a fourth read would fail.
    files.addFile(path,
                  "abc\r\ndef\r\n\x1a"
                  "ghi\r\n");
    files.setReadChunk(4);
    files.failRead(4, ErrorNumber::DeviceIoError);
    InputFile input = openInput(files, path);
    EXPECT_EQ(input.readField(), "abc");
    EXPECT_EQ(input.readField(), "def");
    EXPECT_TRUE(input.atEndOfFile());
    EXPECT_EQ(failureOf([&] { input.readField(); }), pastEnd);
    input.close();
}

// No reader is closed by hand here: each goes out of scope after its error, and the count of open
// files is taken only after that.
TEST(InputFile, ReadErrorsPassThroughAndReleaseTheFile) {
    testing::MemoryFileSystem files;
    files.addFile(path, "abc\r\ndef\r\n");
    files.setReadChunk(4);
    {
        // The second read is needed to finish "abc\r" with its LF.
        files.failRead(2, ErrorNumber::DiskMediaError);
        InputFile input = openInput(files, path);
        EXPECT_EQ(failureOf([&] { input.readField(); }),
                  (Failure{ErrorNumber::DiskMediaError, Operation::ReadBlock}));
    }
    EXPECT_EQ(files.openFiles(), 0);
    {
        files.failRead(1, ErrorNumber::PermissionDenied);
        InputFile input = openInput(files, path);
        // The end test has to fetch a block to give its answer, so it too can raise a read error.
        EXPECT_EQ(failureOf([&] { input.atEndOfFile(); }),
                  (Failure{ErrorNumber::PermissionDenied, Operation::ReadBlock}));
    }
    EXPECT_EQ(files.openFiles(), 0);
}

// A read past the end says why the file ran out: lines that end in LF alone
// (read as one long field), or else how many fields it held before.
TEST(InputFile, PastTheEndSaysWhyTheFieldsRanOut) {
    struct Case {
        std::string content;
        FailureCause cause;
        // The read that fails is not counted itself: "abc\r\n   " gives abc, then fails on the
        // spaces with a count of 1.
        std::size_t fields;  // read before the one that fails
    };
    const Case cases[] = {
        {"", FailureCause::TooFewFields, 0},
        {"abc\r\ndef\r\n", FailureCause::TooFewFields, 2},
        {"abc,def\r\n", FailureCause::TooFewFields, 2},
        {"abc\r\n   ", FailureCause::TooFewFields, 1},
        {"abc\r\n\x1a"
         "def\r\n",
         FailureCause::TooFewFields, 1},
        {"abc\ndef\n", FailureCause::LineFeedsOnly, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.content));
        testing::MemoryFileSystem files;
        files.addFile(path, c.content);
        InputFile input = openInput(files, path);
        for (std::size_t field = 0; field < c.fields; ++field) {
            input.readField();
        }
        const std::optional<RunError> error = testing::raisedBy([&] { input.readField(); });
        ASSERT_TRUE(error.has_value());
        EXPECT_EQ(error->number(), ErrorNumber::InputPastEndOfFile);
        EXPECT_EQ(error->cause(), c.cause);
        // With LineFeedsOnly the count is not compared. "abc\ndef\n" holds one field, abcdef, so
        // its second read is the one that fails.
        if (c.cause == FailureCause::TooFewFields) {
            EXPECT_EQ(error->count(), c.fields);
        }
    }
}

}  // namespace
}  // namespace bramwick
