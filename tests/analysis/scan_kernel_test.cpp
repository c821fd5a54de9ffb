// The scan kernel's fast way against the exact rules over the whole text:
// texts of download lines and of every byte that changes how fields are
// read, in two blocks cut at every place, with every block pass that this
// build and processor have.

#include "analysis/scan_kernel.hpp"

#include <gtest/gtest.h>

#include <cstddef>
#include <random>
#include <string>
#include <string_view>

#include "support/exact_scan.hpp"
#include "support/scan_widths.hpp"

namespace bramwick {
namespace {

testing::ScanCounts scanInTwo(ScanKernel& kernel, const std::string& text, std::size_t cut) {
    kernel.restart();
    PartTally tally;
    // Past each block, bytes of the text or LFs: the padding holds anything.
    const std::string padded = text + std::string(scanPadding, '\n');
    const std::string first = padded.substr(0, cut + scanPadding);
    const std::string second = padded.substr(cut);
    if (kernel.scan(first.data(), cut, 0, false, tally) == ScanKernel::Stop::NeedsBytes) {
        EXPECT_EQ(kernel.scan(second.data(), text.size() - cut, cut, true, tally),
                  ScanKernel::Stop::End);
    }
    return testing::countsOf(kernel.takeEntries(), tally);
}

void expectTheExactRules(const std::string& text) {
    const testing::ScanCounts expected = testing::scanExactly(text);
    for (const testing::ScanWidth& width : testing::scanWidthsHere()) {
        ScanKernel kernel(text.size(), width.width);
        for (std::size_t cut = 0; cut <= text.size(); ++cut) {
            ASSERT_EQ(scanInTwo(kernel, text, cut), expected)
                << ::testing::PrintToString(text) << " cut at " << cut << ", " << width;
        }
    }
}

TEST(ScanKernel, CountsWhatTheExactRulesCount) {
    constexpr std::string_view pieces[] = {"    Downloaded    D:\\UP\\GAME.ZIP at 08:13:02",
                                           "Downloaded    E:\\X\\(1).ZIP at 08:13:02",
                                           "ReDownloaded  D:\\A\\B at 01:02:03",
                                           "\t Downloaded",
                                           "Downloaded",
                                           "Down",
                                           "loaded",
                                           "\r\n",
                                           "\r\n",
                                           ",",
                                           "\r",
                                           "\n",
                                           "\"",
                                           "\"\"",
                                           " ",
                                           std::string_view("\0", 1),
                                           "\x1a",
                                           "x"};
    std::mt19937 random(21);
    for (int round = 0; round < 1500; ++round) {
        std::string text;
        const std::size_t count = random() % 24;
        for (std::size_t i = 0; i < count; ++i) {
            // Mostly whole lines, as in a log; now and then any piece.
            text += pieces[random() % 4 == 0 ? random() % std::size(pieces) : random() % 9];
        }
        expectTheExactRules(text);
    }
}

// Fields longer than the longest are passed over, marker or not, whether
// the fast way or the rules read them; spaces before one are not counted.
TEST(ScanKernel, PassesOverFieldsTooLongToKeep) {
    const std::string download = "Downloaded    D:\\UP\\GAME.ZIP at 08:13:02";
    const std::string tail(maxFieldLength - download.size(), 'x');
    const std::string cases[] = {
        download + tail + "\r\n" + download + "\r\n",
        download + tail.substr(1) + "\r\n" + download + "\r\n",
        "   " + download + tail.substr(1) + "\r\n",
        "\t" + download + tail + "," + download + "\r\n",
        "\"" + download + tail + "\"\r\n" + download + "\r\n",
    };
    for (const std::string& text : cases) {
        const testing::ScanCounts expected = testing::scanExactly(text);
        for (const testing::ScanWidth& width : testing::scanWidthsHere()) {
            ScanKernel kernel(text.size(), width.width);
            for (std::size_t cut : {std::size_t{0}, std::size_t{7}, text.size() / 2, text.size()}) {
                EXPECT_EQ(scanInTwo(kernel, text, cut), expected)
                    << text.size() << " bytes, cut at " << cut << ", " << width;
            }
        }
    }
}

// Download fields of every length around what the fast way reads with one
// look at the marks, after as many spaces as it takes and more, after a line
// that holds no rule, after a comma or at the start, with a byte in the name
// that changes how it is read or none, ended every way, and at every cut.
TEST(ScanKernel, ReadsDownloadFieldsOfEveryLengthAroundTheLookAtTheirMarks) {
    // (The last, none: the spaces and the marker at the block's start, with
    // nothing before them to read.)
    const std::string before[] = {"    Logoff at 08:11:24\r\n    Paged sysop at 08:07:37\r\n",
                                  "    Logoff at 08:11:24\r\nx,", "\r\n", ""};
    for (const std::string& head : before) {
        for (const char inner : {'F', '"', '\n', '\0'}) {
            for (std::size_t spaces = 0; spaces <= 18;
                 spaces += spaces < 2 || spaces > 14 ? 1 : 7) {
                for (std::size_t path = 20; path <= 60; ++path) {
                    std::string folder(path - 8, 'F');
                    folder[path / 2] = '\\';
                    const std::string field = std::string(spaces, ' ') + "Downloaded    D:\\" +
                                              folder + "\\A" + inner + ".ZIP at 08:13:02";
                    std::string text = head;
                    for (const char* end : {"\r\n", ",", "\r", "  \r\n"}) {
                        text.append(field).append(end);
                    }
                    expectTheExactRules(text);
                }
            }
        }
    }
}

}  // namespace
}  // namespace bramwick
