/*
 * Builds synthetic log text by drawing names, paths, counts and time steps from one random state.
 * The constructor first uses that state to invent the download paths, then weighs them by rank.
 * Each call appended afterwards moves a simulated clock forward and continues the same sequence.
 * Adding, removing or moving a single draw therefore changes the text generated after it.
 */
#include "caller_log_generator.hpp"

#include <algorithm>
#include <array>
#include <cstdio>
#include <string_view>
#include <unordered_set>

namespace bramwick::bench {

std::uint64_t Random::next() {
    std::uint64_t z = (state += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

std::size_t Random::below(std::size_t bound) {
    // The bound must not be 0, which would divide by zero. The remainder favours low values, but
    // only slightly while the bound is far below 2^64.
    return static_cast<std::size_t>(next() % bound);
}

std::size_t Random::between(std::size_t low, std::size_t high) {
    // Both ends can come up: between(3, 8) is 3 + below(6), so 3 to 8. low must not exceed high.
    return low + below(high - low + 1);
}

double Random::unit() {
    // Keeps the top 53 bits, as many as a double holds exactly, so the largest result is 1 - 2^-53
    // and rounding never makes it 1.
    return static_cast<double>(next() >> 11) * 0x1.0p-53;
}

namespace {

template <std::size_t N>
std::string pick(Random& random, const std::array<std::string_view, N>& choices) {
    return std::string(choices[random.below(N)]);
}

constexpr std::array<std::string_view, 16> firstNames = {
    "Olga", "Marvin", "Sam", "Jane", "Lee",   "Rita", "Otto",  "Ines",
    "Hal",  "Petra",  "Gus", "Mona", "Felix", "Ada",  "Bruno", "Vera"};
constexpr std::array<std::string_view, 16> lastNames = {
    "Brandt", "Kettle", "Ortiz", "Doe",    "Wong",   "Haller", "Quist", "Moreau",
    "Pike",   "Lund",   "Varga", "Teller", "Okafor", "Renn",   "Sato",  "Whitby"};
constexpr std::array<std::string_view, 6> folders = {
    "D:\\UP\\", "D:\\FILES\\", "E:\\GAMES\\", "E:\\UTIL\\", "D:\\TEXT\\", "F:\\CDROM\\DISC1\\"};
// Repeats act as weights: ZIP comes up in 3 of 8 picks.
constexpr std::array<std::string_view, 8> extensions = {"ZIP", "ZIP", "ZIP", "ARJ",
                                                        "LZH", "EXE", "TXT", "GIF"};
constexpr std::array<std::string_view, 6> subjects = {
    "Re: files", "Hello", "New uploads", "Thanks, sysop", "Modem trouble", "For sale"};
constexpr std::array<std::string_view, 4> doors = {"LORD", "TradeWars 2002", "Usurper",
                                                   "BlackJack"};

// Different 8.3 names, each in the one folder it is always downloaded from.
std::vector<std::string> makePaths(Random& random, std::size_t count) {
    constexpr std::string_view letters = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    std::unordered_set<std::string> seen;
    std::vector<std::string> paths;
    paths.reserve(count);
    while (paths.size() < count) {
        std::string name;
        const std::size_t length = random.between(3, 8);
        for (std::size_t i = 0; i < length; ++i) {
            name += letters[random.below(i == 0 ? 26 : letters.size())];
        }
        name += '.' + pick(random, extensions);
        // Uniqueness is checked on the name without its folder, so one name never turns up under
        // two folders. A repeat is thrown away and drawn again.
        if (seen.insert(name).second) {
            paths.push_back(pick(random, folders) + name);
        }
    }
    return paths;
}

}  // namespace

// random_ is declared before paths_, so it is ready when makePaths draws from it. With three names
// the running sums 1, 1.5 and 1.833 become 0.545, 0.818 and 1. names must be at least 1 for
// drawPath to have a path to return.
CallerLogGenerator::CallerLogGenerator(std::size_t names, std::uint64_t seed, std::size_t downloads)
    : random_{seed}, downloads_(downloads), paths_(makePaths(random_, names)), cumulative_(names) {
    double sum = 0;
    for (std::size_t k = 0; k < names; ++k) {
        sum += 1.0 / static_cast<double>(k + 1);
        cumulative_[k] = sum;
    }
    for (double& value : cumulative_) {
        value /= sum;
    }
}

const std::string& CallerLogGenerator::drawPath() {
    // The first bound above the draw marks the rank: with three names, 0.6 passes 0.545 but not
    // 0.818 and gives index 1.
    const auto found = std::upper_bound(cumulative_.begin(), cumulative_.end(), random_.unit());
    const auto rank = static_cast<std::size_t>(found - cumulative_.begin());
    return paths_[std::min(rank, paths_.size() - 1)];
}

void CallerLogGenerator::appendCall(std::string& text) {
    advanceClock(static_cast<int>(random_.between(60, 1800)));
    appendLine(text, "*** " + caller() + " on at " + time() + " " + date());
    const std::size_t activities = random_.between(1, 8);
    for (std::size_t i = 0; i < activities; ++i) {
        advanceClock(static_cast<int>(random_.between(5, 600)));
        // With 90 downloads in a hundred, a draw of 97 becomes 55 + 7 * 45 / 10 = 86, a file
        // search; with 55 the draw stays as it is.
        const std::size_t drawn = random_.below(100);
        // The kinds other than downloads spread over 55 to 99, as by default.
        const std::size_t kind =
            drawn < downloads_ ? 0 : 55 + (drawn - downloads_) * 45 / (100 - downloads_);
        std::string line = "    ";
        if (kind < 55) {
            line += "Downloaded    " + drawPath() + " at " + time();
        } else if (kind < 70) {
            line += "Read messages, area " + std::to_string(random_.between(1, 12));
        } else if (kind < 78) {
            // Uploads pick by position alone, without the popularity weights.
            line += "Uploaded      " + paths_[random_.below(paths_.size())] + " at " + time();
        } else if (kind < 85) {
            line += "Entered message to " + caller() + ", \"" + pick(random_, subjects) + "\"";
        } else if (kind < 90) {
            line += "Searched files for \"" + pick(random_, extensions) + "\"";
        } else if (kind < 95) {
            line += "Paged sysop at " + time();
        } else {
            line += "Opened door " + pick(random_, doors) + " at " + time();
        }
        appendLine(text, line);
    }
    // The clock has not moved since the last activity, so the logoff carries the same time.
    appendLine(text, "    Logoff at " + time());
}

void CallerLogGenerator::appendLine(std::string& text, const std::string& line) {
    text += line;
    text += "\r\n";
}

void CallerLogGenerator::advanceClock(int seconds) {
    constexpr std::array<int, 12> monthDays = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    seconds_ += seconds;
    // Leaves seconds_ below one day, so that the hour in time() is 23 at most.
    for (; seconds_ >= 86400; seconds_ -= 86400) {
        const bool leap = year_ % 4 == 0 && (year_ % 100 != 0 || year_ % 400 == 0);
        const int days = monthDays[static_cast<std::size_t>(month_ - 1)] + (month_ == 2 && leap);
        if (++day_ > days) {
            day_ = 1;
            if (++month_ > 12) {
                month_ = 1;
                ++year_;
            }
        }
    }
}

std::string CallerLogGenerator::time() const {
    char text[16];
    std::snprintf(text, sizeof text, "%02d:%02d:%02d", seconds_ / 3600, seconds_ / 60 % 60,
                  seconds_ % 60);
    return text;
}

std::string CallerLogGenerator::date() const {
    char text[16];
    std::snprintf(text, sizeof text, "%02d-%02d-%04d", month_, day_, year_);
    return text;
}

std::string CallerLogGenerator::caller() {
    return pick(random_, firstNames) + " " + pick(random_, lastNames);
}

std::string callerLogText(std::size_t size, std::size_t names, std::uint64_t seed,
                          std::size_t downloads) {
    CallerLogGenerator generator(names, seed, downloads);
    std::string text;
    // Stops after the call that reaches size, so the text may run over but no call is cut; a size
    // of 0 gives an empty text.
    while (text.size() < size) {
        generator.appendCall(text);
    }
    return text;
}

}  // namespace bramwick::bench
