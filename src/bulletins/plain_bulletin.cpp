#include "bulletins/plain_bulletin.hpp"

#include <string>

#include "textio/date_text.hpp"
#include "textio/joined_string.hpp"
#include "textio/output_file.hpp"

namespace bramwick {

namespace {

constexpr ItemSeparator noSeparator = ItemSeparator::noSeparator;
constexpr ItemSeparator lineEnd = ItemSeparator::lineEnd;

}  // namespace

void writePlainBulletin(std::string_view directory, std::string_view fileName,
                        std::string_view titleLine, std::string_view titlePad, const TopTen& topTen,
                        FileSystem& files, Clock& clock) {
    const std::string rule(79, '-');
    OutputFile output = openOutput(files, joinStrings(directory, fileName));

    for (int line = 1; line <= 3; ++line) {
        writeString(output, "", lineEnd);
    }
    writeString(output, std::string(28, ' ') + "TOP TEN FILES DOWNLOADED", lineEnd);
    writeString(output, std::string(20, ' ') + "Prepared by BRAMWICK as of (", noSeparator);
    writeString(output, dateText(clock), noSeparator);
    writeString(output, ")", lineEnd);
    writeString(output, titlePad, noSeparator);
    writeString(output, titleLine, lineEnd);
    writeString(output, "", lineEnd);
    writeString(output, rule, lineEnd);
    writeString(output,
                std::string(20, ' ') + "File Name" + std::string(14, ' ') + "Number of Downloads",
                lineEnd);
    writeString(output, rule, lineEnd);
    writeString(output, "", lineEnd);
    writeTopTenRows(output, topTen);
    writeString(output, "", lineEnd);
    writeString(output, "", lineEnd);

    closeOutput(output);
}

}  // namespace bramwick
