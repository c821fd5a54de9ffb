/*
 * Prints a ranking as tab-separated lines, one for each index in `ranking`, numbered from 1.
 * Numbers, tabs, escaped names and line ends all pass through one fixed buffer, which hands its
 * bytes to the listing stream whenever it fills. The buffer's destructor writes nothing, so the
 * function must flush it after the last line.
 */
#include "run/ranking_list.hpp"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "run/escaped_bytes.hpp"

namespace bramwick {

namespace {

// Millions of lines go out in a few hundred writes, not one each.
class BlockOutput {
  public:
    explicit BlockOutput(StandardStreams& output) : output_(output) {}
    BlockOutput(const BlockOutput&) = delete;
    BlockOutput& operator=(const BlockOutput&) = delete;

    void append(std::string_view bytes) {
        while (!bytes.empty()) {
            // A piece may straddle two blocks: with 65,530 bytes held, a 10-byte piece puts 6 here
            // and 4 in the next.
            const std::size_t count = std::min(bytes.size(), block_.size() - length_);
            std::copy_n(bytes.data(), count, block_.data() + length_);
            length_ += count;
            bytes.remove_prefix(count);
            // Emptying a full block at once leaves room for at least one byte on each pass, so the
            // loop always advances.
            if (length_ == block_.size()) {
                flush();
            }
        }
    }

    void appendNumber(std::uint64_t number) {
        // The largest 64-bit value, 18446744073709551615, has exactly 20 digits, so the conversion
        // cannot run out of room.
        std::array<char, 20> digits{};
        const char* const end =
            std::to_chars(digits.data(), digits.data() + digits.size(), number).ptr;
        append({digits.data(), static_cast<std::size_t>(end - digits.data())});
    }

    void flush() {
        // An empty ranking therefore causes no write.
        if (length_ > 0) {
            output_.writeListing({block_.data(), length_});
            length_ = 0;
        }
    }

  private:
    StandardStreams& output_;
    std::array<char, std::size_t{1} << 16> block_{};
    std::size_t length_ = 0;
};

}  // namespace

void writeRankingList(const DownloadTally& tally, std::span<const std::size_t> ranking,
                      const Terminal& terminal) {
    BlockOutput output(terminal.streams);
    const std::string_view lineEnd = terminal.facts.textLineEnd;
    const Destination destination =
        terminal.facts.outputReachesTerminal ? Destination::Terminal : Destination::FileOrPipe;
    for (std::size_t rank = 1; rank <= ranking.size(); ++rank) {
        const TallyEntry entry = tally.entry(ranking[rank - 1]);
        output.appendNumber(rank);
        output.append("\t");
        output.appendNumber(entry.count);
        output.append("\t");
        // One field a name, whatever bytes it holds: no line is forged, and
        // nothing reaches a terminal that acts on it.
        writeEscaped(entry.fileName, Escaping::CopyText, destination,
                     [&output](std::string_view piece) { output.append(piece); });
        output.append(lineEnd);
    }
    output.flush();
}

}  // namespace bramwick
