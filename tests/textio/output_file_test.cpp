// The line writer: print zones from the 8-bit column, line ends, number items,
// buffering, and a target that changes only when the file is closed.

#include "textio/output_file.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>

#include "support/memory_file_system.hpp"
#include "support/raised_by.hpp"

namespace bramwick {
namespace {

// The tests run against an in-memory file system, so this path only names an entry in it and no
// disk is touched.
constexpr const char* target = "C:\\BBS\\OUT.TXT";

// The bytes that the target holds after `write` and close().
std::string written(const std::function<void(OutputFile&)>& write) {
    // Each call starts from an empty file system, so nothing carries over between cases. It is
    // declared before the output because locals are destroyed in reverse order, and an output that
    // is destroyed unclosed still has to drop its pending file there.
    testing::MemoryFileSystem files;
    OutputFile output(files, target);
    write(output);
    output.close();
    // The fallback text keeps a target that was never created apart from one that was created
    // empty, which would give "".
    return files.fileBytes(target).value_or("<missing>");
}

// Runs the action and returns the number of the RunError it raises, so that a test can compare it
// with EXPECT_EQ.
ErrorNumber errorOf(const std::function<void()>& action) {
    if (const std::optional<RunError> error = testing::raisedBy(action)) {
        return error->number();
    }
    // ADD_FAILURE records the failure and carries on, so a value must still be returned. No test
    // here expects IllegalFunctionCall, so the caller's comparison fails as well.
    ADD_FAILURE() << "no RunError raised";
    return ErrorNumber::IllegalFunctionCall;
}

TEST(OutputFile, ZoneMoveGoesToTheNextZoneStartFromTheCountedColumn) {
    struct Case {
        std::string item;
        // Blanks expected between the item and the X: 14 minus the column modulo 14. That is 1 to
        // 14 and never 0, so an item ending exactly on a zone start moves on by a whole zone.
        std::size_t spaces;
    };
    // For example, 32 characters leave 32 mod 14 = 4, so 10 blanks lead to column 42. After 300
    // characters the 8-bit counter holds 44, and 44 mod 14 = 2 gives 12 blanks.
    const Case cases[] = {
        {"", 14},
        {std::string(13, 'a'), 1},
        {std::string(14, 'a'), 14},
        {std::string(27, 'a'), 1},
        {std::string(28, 'a'), 14},
        {std::string(32, 'a'), 10},
        {"\x1b[37;40;1m", 5},                // ESC does not count: column 9
        {"\t\n" + std::string(13, 'a'), 1},  // nor do TAB and LF
        {"abcdef\rab", 12},                  // CR starts the count again
        {std::string(255, 'a'), 11},         // 255 mod 14 is 3
        {std::string(256, 'a'), 14},         // the counter wraps to 0
        {std::string(300, 'a'), 12},         // 44 after the wrap, not 300
        {std::string(20, ' ') + "\x1b" + "GAME.ZIP", 14},
    };
    for (const Case& c : cases) {
        const std::string bytes = written([&](OutputFile& output) {
            // The X on the next line marks where the zone move ended, so the blanks can be counted
            // exactly.
            output.writeString(c.item, ItemSeparator::nextZone);
            output.writeString("X", ItemSeparator::lineEnd);
        });
        EXPECT_EQ(bytes, c.item + std::string(c.spaces, ' ') + "X\r\n")
            << "item of " << c.item.size() << " bytes";
    }
}

TEST(OutputFile, SeparatorsAndNumberItems) {
    EXPECT_EQ(written([](OutputFile& output) { output.writeString("", ItemSeparator::lineEnd); }),
              "\r\n");
    EXPECT_EQ(written([](OutputFile& output) {
                  output.writeString("ab", ItemSeparator::noSeparator);
                  output.writeString("cd", ItemSeparator::lineEnd);
                  output.writeString("e", ItemSeparator::lineEnd);
              }),
              "abcd\r\ne\r\n");
    // A number item is its text, with a blank in the sign's place when it is not negative,
    // followed by one more blank.
    EXPECT_EQ(written([](OutputFile& output) { output.writeNumber(7, ItemSeparator::lineEnd); }),
              " 7 \r\n");
    // The number's trailing space counts before the zone move: 20 + 7 is column 27.
    EXPECT_EQ(written([](OutputFile& output) {
                  output.writeString(std::string(20, ' '), ItemSeparator::noSeparator);
                  output.writeNumber(12345, ItemSeparator::nextZone);
                  // From column 27 the zone move adds one blank to reach 28. That blank and the
                  // number's own trailing one make the two before -1.5.
                  output.writeNumber(-1.5f, ItemSeparator::lineEnd);
              }),
              std::string(20, ' ') + " 12345  -1.5 \r\n");
    // A long line is never broken.
    const std::string line(300, '-');
    EXPECT_EQ(
        written([&](OutputFile& output) { output.writeString(line, ItemSeparator::lineEnd); }),
        line + "\r\n");
}

TEST(OutputFile, ReplacesTheTargetWholeAtClosing) {
    testing::MemoryFileSystem files;
    // The old content is far longer than the 100 bytes that replace it, so any tail left behind by
    // overwriting in place would show.
    files.addFile(target, std::string(5000, 'o'));
    OutputFile output(files, target);
    output.writeString(std::string(98, 'n'), ItemSeparator::lineEnd);
    EXPECT_EQ(files.fileBytes(target), std::string(5000, 'o'));
    output.close();
    EXPECT_EQ(files.fileBytes(target), std::string(98, 'n') + "\r\n");

    // Closing without a single write still replaces the target, here with an empty file.
    OutputFile empty(files, target);
    empty.close();
    EXPECT_EQ(files.fileBytes(target), "");
    EXPECT_EQ(files.pendingOutputs(), 0);
}

TEST(OutputFile, WritesWholeBuffersAndTheRestAtClosing) {
    testing::MemoryFileSystem files;
    OutputFile output(files, target);
    const std::string line(999, 'x');
    std::string expected;
    for (int i = 0; i < 200; ++i) {
        output.writeString(line, ItemSeparator::lineEnd);
        expected += line + "\r\n";
    }
    // The 200 lines of 1001 bytes make 200,200 bytes. Three whole buffers have gone out by now and
    // the rest waits for close(), so the expected counts depend on outputBufferSize and must be
    // revisited if it changes.
    EXPECT_EQ(files.writeSizes(),
              (std::vector<std::size_t>{outputBufferSize, outputBufferSize, outputBufferSize}));
    output.close();
    EXPECT_EQ(files.writeSizes().size(), 4u);
    EXPECT_EQ(files.fileBytes(target), expected);
}

TEST(OutputFile, AFailedWriteOrCommitLeavesTheTargetAsItWas) {
    struct Case {
        bool failCommit;
        ErrorNumber error;
        std::size_t bytes;
    };
    // In the last case the text and its line end fill two buffers and leave 2 bytes over, so the
    // data is written in several pieces before the commit fails.
    const Case cases[] = {
        {false, ErrorNumber::DiskFull, 10},                     // the write at closing
        {false, ErrorNumber::DiskFull, outputBufferSize + 10},  // a full buffer on its way
        {false, ErrorNumber::PermissionDenied, 10},
        {true, ErrorNumber::DeviceIoError, 10},
        {true, ErrorNumber::DiskFull, outputBufferSize * 2},
    };
    for (const Case& c : cases) {
        testing::MemoryFileSystem files;
        files.addFile(target, "old bulletin");
        if (c.failCommit) {
            files.failCommit(1, c.error);
        } else {
            files.failWrite(1, c.error);
        }
        OutputFile output(files, target);
        // Both calls are inside the action because the error can surface in either: 10 bytes stay
        // buffered until close(), while more than a buffer is already written by writeString().
        EXPECT_EQ(errorOf([&] {
                      output.writeString(std::string(c.bytes, 'n'), ItemSeparator::lineEnd);
                      output.close();
                  }),
                  c.error);
        // Nothing that was given to the file can reach the target afterwards.
        output.close();
        EXPECT_EQ(files.fileBytes(target), "old bulletin");
        EXPECT_EQ(files.pendingOutputs(), 0);
    }
}

TEST(OutputFile, DestroyedWithoutClosingLeavesTheTargetAsItWas) {
    testing::MemoryFileSystem files;
    files.addFile(target, "old bulletin");
    {
        OutputFile output(files, target);
        output.writeString(std::string(outputBufferSize + 10, 'n'), ItemSeparator::lineEnd);
        // The text is longer than one buffer, so this shows an output still pending just before
        // the end of the scope destroys it.
        EXPECT_EQ(files.pendingOutputs(), 1);
    }
    EXPECT_EQ(files.fileBytes(target), "old bulletin");
    EXPECT_EQ(files.pendingOutputs(), 0);

    {
        OutputFile output(files, "C:\\BBS\\NEW.TXT");
        output.writeString("new", ItemSeparator::lineEnd);
    }
    // With no earlier file to keep, an abandoned output must leave no entry at all, not even an
    // empty one.
    EXPECT_EQ(files.fileBytes("C:\\BBS\\NEW.TXT"), std::nullopt);
}

TEST(OutputFile, AClosedFileTakesNoMoreWrites) {
    testing::MemoryFileSystem files;
    OutputFile output(files, target);
    output.writeString("done", ItemSeparator::lineEnd);
    output.close();
    output.close();  // does nothing
    EXPECT_EQ(errorOf([&] { output.writeString("more", ItemSeparator::lineEnd); }),
              ErrorNumber::BadFileNameOrNumber);
    // The refused write has not changed what the first close() put in place.
    EXPECT_EQ(files.fileBytes(target), "done\r\n");
}

}  // namespace
}  // namespace bramwick
