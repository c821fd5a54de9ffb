/*
 * Writes the coloured bulletin in one pass: the heading first, then the ten rows and two blank
 * lines. Each colour change is an escape byte followed by text that starts with "[", and it holds
 * until the next one. The rows carry no colour of their own, so they take the last one set here.
 */
#include "bulletins/ansi_bulletin.hpp"

#include <string>

#include "textio/output_file.hpp"
#include "textio/strings.hpp"
#include "textio/value_text.hpp"

namespace bramwick {

namespace {

constexpr ItemSeparator noSeparator = ItemSeparator::noSeparator;
constexpr ItemSeparator lineEnd = ItemSeparator::lineEnd;

}  // namespace

void writeAnsiBulletin(std::string_view directory, std::string_view fileName,
                       std::string_view titleLine, std::string_view titlePad, const TopTen& topTen,
                       FileSystem& files, Clock& clock) {
    // Byte 27 is ESC. It goes out with noSeparator because a line end between it and the "[" would
    // break the sequence.
    const std::string escapeString = charString(27);
    const std::string rule = "[32;1m" + std::string(78, '-');
    OutputFile output(files, joinStrings(directory, fileName));

    for (int line = 1; line <= 3; ++line) {
        output.writeString("", lineEnd);
    }
    output.writeString(escapeString, noSeparator);
    output.writeString("[34;40;1m" + std::string(28, ' ') + "TOP TEN FILES DOWNLOADED", lineEnd);
    output.writeString(escapeString, noSeparator);
    output.writeString("[37;1m" + std::string(20, ' ') + "Prepared by BRAMWICK as of (",
                       noSeparator);
    output.writeString(dateText(clock), noSeparator);
    output.writeString(")", lineEnd);
    output.writeString(escapeString, noSeparator);
    // The sequence takes no screen column, so the pad still centres the title: 30 characters after
    // a pad of 25 fill columns 26 to 55.
    output.writeString("[33;1m", noSeparator);
    output.writeString(titlePad, noSeparator);
    output.writeString(titleLine, lineEnd);
    output.writeString(escapeString, noSeparator);
    output.writeString(rule, lineEnd);
    output.writeString(escapeString, noSeparator);
    output.writeString("[35;1m" + std::string(20, ' ') + "File Name" + std::string(14, ' ') +
                           "Number of Downloads",
                       lineEnd);
    output.writeString(escapeString, noSeparator);
    output.writeString(rule, lineEnd);
    output.writeString(escapeString, noSeparator);
    // Shows as a blank line: it holds just the switch to bright white on black for the rows.
    output.writeString("[37;40;1m", lineEnd);
    writeTopTenRows(output, topTen);
    output.writeString("", lineEnd);
    output.writeString("", lineEnd);

    output.close();
}

}  // namespace bramwick
