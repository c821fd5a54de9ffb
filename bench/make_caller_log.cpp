// Writes FOLDER/callers.log of about SIZE bytes and FOLDER/bramwick.cfg,
// which reads that log and puts both bulletins in the same folder.
//
//   make_caller_log FOLDER SIZE [NAMES [SEED]]
//
// SIZE counts bytes, with an optional K, M or G (10^3, 10^6, 10^9); the log
// ends with the last whole line that fits. NAMES (default 10000) is the number
// of different file names. The same arguments always give the same bytes.

#include <charconv>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <optional>
#include <string>
#include <string_view>

#include "caller_log_generator.hpp"

namespace bramwick::bench {
namespace {

std::optional<std::uint64_t> parseCount(std::string_view text) {
    std::uint64_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc{}) {
        return std::nullopt;
    }
    const std::string_view unit(end, static_cast<std::size_t>(text.data() + text.size() - end));
    if (unit.empty()) {
        return value;
    }
    if (unit == "K") {
        return value * 1000;
    }
    if (unit == "M") {
        return value * 1000 * 1000;
    }
    if (unit == "G") {
        return value * 1000 * 1000 * 1000;
    }
    return std::nullopt;
}

constexpr std::string_view settings =
    "\r\n"  // the log in the current folder
    "\r\n"  // and the bulletins too
    "TOPTEN.ANS\r\n"
    "TOPTEN.TXT\r\n"
    "\r\n"
    "\"The Benchmark Board\"\r\n"
    "\r\n";

// False when not every byte reached the file.
bool writeLog(std::FILE* out, std::uint64_t size, std::size_t names, std::uint64_t seed) {
    CallerLogGenerator generator(names, seed);
    std::string text;
    std::uint64_t written = 0;
    for (;;) {
        generator.appendCall(text);
        const bool full = written + text.size() > size;
        if (full) {
            const std::size_t fits = static_cast<std::size_t>(size - written);
            const std::size_t lineEnd = text.rfind("\r\n", fits >= 2 ? fits - 2 : 0);
            text.resize(lineEnd == std::string::npos || fits < 2 ? 0 : lineEnd + 2);
        }
        if (full || text.size() >= (1 << 20)) {
            if (std::fwrite(text.data(), 1, text.size(), out) != text.size()) {
                return false;
            }
            written += text.size();
            text.clear();
        }
        if (full) {
            return true;
        }
    }
}

bool writeSettings(const std::filesystem::path& path) {
    std::FILE* out = std::fopen(path.c_str(), "wb");
    if (out == nullptr) {
        return false;
    }
    const bool stored = std::fwrite(settings.data(), 1, settings.size(), out) == settings.size();
    return std::fclose(out) == 0 && stored;
}

int makeCallerLog(int argc, char** argv) {
    const std::optional<std::uint64_t> size = argc >= 3 ? parseCount(argv[2]) : std::nullopt;
    const std::optional<std::uint64_t> names =
        argc >= 4 ? parseCount(argv[3]) : std::optional<std::uint64_t>(10000);
    const std::optional<std::uint64_t> seed =
        argc >= 5 ? parseCount(argv[4]) : std::optional<std::uint64_t>(1);
    if (argc < 3 || argc > 5 || !size || !names || *names == 0 || !seed) {
        std::cerr << "usage: make_caller_log FOLDER SIZE[K|M|G] [NAMES [SEED]]\n";
        return 2;
    }
    const std::filesystem::path folder = argv[1];
    std::filesystem::create_directories(folder);
    const std::filesystem::path logPath = folder / "callers.log";

    std::FILE* log = std::fopen(logPath.c_str(), "wb");
    bool written = log != nullptr && writeLog(log, *size, static_cast<std::size_t>(*names), *seed);
    written = log != nullptr && std::fclose(log) == 0 && written;
    if (!written || !writeSettings(folder / "bramwick.cfg")) {
        std::cerr << "make_caller_log: could not write to " << folder << "\n";
        return 1;
    }
    std::cout << std::filesystem::file_size(logPath) << " bytes in " << logPath.string() << "\n";
    return 0;
}

}  // namespace
}  // namespace bramwick::bench

int main(int argc, char** argv) {
    return bramwick::bench::makeCallerLog(argc, argv);
}
