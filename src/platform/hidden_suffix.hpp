#pragma once
// The suffix of the hidden file that a bulletin is written to before it takes
// its target's place: ".<target>.<suffix>". It need not be secret (the file
// is created exclusively); it only has to differ from one attempt to the next.

#include <cstdint>
#include <string>
#include <string_view>

namespace bramwick {

inline constexpr int hiddenNameAttempts = 100;

// Six letters and digits drawn from `seed` (the time, the process, the attempt).
inline std::string hiddenSuffix(std::uint64_t seed) {
    seed += 0x9E3779B97F4A7C15u;
    seed = (seed ^ (seed >> 30)) * 0xBF58476D1CE4E5B9u;
    seed = (seed ^ (seed >> 27)) * 0x94D049BB133111EBu;
    seed ^= seed >> 31;
    // Lower case only: one name on a file system that ignores letter case.
    constexpr std::string_view digits = "0123456789abcdefghijklmnopqrstuvwxyz";
    std::string suffix;
    for (int i = 0; i < 6; ++i) {
        suffix += digits[seed % digits.size()];
        seed /= digits.size();
    }
    return suffix;
}

}  // namespace bramwick
