#pragma once
// Caller-log text as a busy board's software writes it: calls of a logon
// line, a few activities and a logoff line, about half of the activities
// downloads of 8.3 names drawn with a Zipf-like popularity, and now and then
// a comma or a double quote. The same names count and seed always give the
// same text.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace bramwick::bench {

// splitmix64: small, fast and the same everywhere, unlike the standard
// library's distributions.
struct Random {
    std::uint64_t state;

    std::uint64_t next();
    std::size_t below(std::size_t bound);  // 0 to bound - 1
    std::size_t between(std::size_t low, std::size_t high);
    double unit();  // [0, 1)
};

class CallerLogGenerator {
  public:
    // `downloads` of every hundred activities (1 to 99) are downloads; the
    // other kinds share the rest as they share the 45 of the default.
    CallerLogGenerator(std::size_t names, std::uint64_t seed, std::size_t downloads = 55);

    // Appends the lines of the next call, each with its CR LF.
    void appendCall(std::string& text);

    // The download paths, the most popular first.
    const std::vector<std::string>& paths() const { return paths_; }

    // A path drawn by popularity: rank k (from 1) with a weight of 1 / k.
    const std::string& drawPath();

  private:
    void appendLine(std::string& text, const std::string& line);
    void advanceClock(int seconds);
    std::string time() const;
    std::string date() const;
    std::string caller();

    Random random_;
    std::size_t downloads_;
    std::vector<std::string> paths_;
    std::vector<double> cumulative_;  // of the popularity weights, ending at 1
    int year_ = 1994;
    int month_ = 1;
    int day_ = 1;
    int seconds_ = 8 * 3600;
};

// About `size` bytes of whole calls.
std::string callerLogText(std::size_t size, std::size_t names, std::uint64_t seed,
                          std::size_t downloads = 55);

}  // namespace bramwick::bench
