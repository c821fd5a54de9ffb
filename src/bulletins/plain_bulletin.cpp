/*
 * Writes the uncoloured bulletin in one pass: heading, title, column heads between two rules, then
 * the rows. The rows come from writeTopTenRows, which the ANSI bulletin calls too. An exception
 * raised on the way leaves the function before close().
 */
#include "bulletins/plain_bulletin.hpp"

#include <string>

#include "textio/output_file.hpp"
#include "textio/strings.hpp"
#include "textio/value_text.hpp"

namespace bramwick {

namespace {

constexpr ItemSeparator noSeparator = ItemSeparator::noSeparator;
constexpr ItemSeparator lineEnd = ItemSeparator::lineEnd;

}  // namespace

void writePlainBulletin(std::string_view directory, std::string_view fileName,
                        std::string_view titleLine, std::string_view titlePad, const TopTen& topTen,
                        FileSystem& files, Clock& clock) {
    const std::string rule(79, '-');
    OutputFile output(files, joinStrings(directory, fileName));

    for (int line = 1; line <= 3; ++line) {
        output.writeString("", lineEnd);
    }
    output.writeString(std::string(28, ' ') + "TOP TEN FILES DOWNLOADED", lineEnd);
    output.writeString(std::string(20, ' ') + "Prepared by BRAMWICK as of (", noSeparator);
    output.writeString(dateText(clock), noSeparator);
    output.writeString(")", lineEnd);
    output.writeString(titlePad, noSeparator);
    output.writeString(titleLine, lineEnd);
    // This blank line has no counterpart in the ANSI bulletin and makes the 23 lines here against
    // 22 there.
    output.writeString("", lineEnd);
    output.writeString(rule, lineEnd);
    // 20 + 9 + 14 characters put "Number of Downloads" at column 44.
    output.writeString(
        std::string(20, ' ') + "File Name" + std::string(14, ' ') + "Number of Downloads", lineEnd);
    output.writeString(rule, lineEnd);
    output.writeString("", lineEnd);
    writeTopTenRows(output, topTen);
    output.writeString("", lineEnd);
    output.writeString("", lineEnd);

    output.close();
}

}  // namespace bramwick
