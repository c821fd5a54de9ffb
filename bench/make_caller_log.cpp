// Writes FOLDER/callers.log of about SIZE bytes and FOLDER/bramwick.cfg,
// which reads that log and puts both bulletins in the same folder.
//
//   make_caller_log FOLDER SIZE [NAMES [SEED [DOWNLOADS]]]
//   make_caller_log --shape SHAPE FOLDER SIZE
//
// SIZE counts bytes, with an optional K, M or G (10^3, 10^6, 10^9); the log
// ends with the last whole line that fits. NAMES (default 10000) is the number
// of different file names. DOWNLOADS (1 to 99, default 55) is how many of a
// hundred activities are downloads: 55 makes 38% of the lines downloads, 72
// half of them and 14 a tenth. The same arguments always give the same bytes.
//
// With --shape the log is no board's but one of the pathological shapes below,
// a short piece repeated up to exactly SIZE bytes (the last piece cut there).

#include <algorithm>
#include <array>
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

// A piece of `letters` letters and then the tail, repeated.
struct Shape {
    std::string_view name;
    std::size_t letters;
    std::string_view tail;
};

constexpr std::array<Shape, 9> shapes = {{
    {"quotes", 0, "\""},
    {"quote-pairs", 0, "\"\" "},
    {"commas", 0, ","},
    {"nuls", 0, std::string_view("\0", 1)},
    {"crs", 0, "\r"},
    {"lfs", 0, "\n"},
    {"spaces", 0, " "},
    {"quote-every-40", 39, "\""},  // one line: no line end at all
    {"lines-100k", 100000, "\r\n"},
}};

const Shape* findShape(std::string_view name) {
    for (const Shape& shape : shapes) {
        if (shape.name == name) {
            return &shape;
        }
    }
    return nullptr;
}

// False when not every byte reached the file.
bool writeShape(std::FILE* out, std::uint64_t size, const Shape& shape) {
    constexpr std::string_view alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZ";
    std::string piece;
    for (std::size_t i = 0; i < shape.letters; ++i) {
        piece += alphabet[i % alphabet.size()];
    }
    piece += shape.tail;
    // Whole pieces, so that any prefix of the block continues the one before it.
    std::string block;
    while (block.size() < (1 << 20)) {
        block += piece;
    }
    for (std::uint64_t written = 0; written < size;) {
        const auto count =
            static_cast<std::size_t>(std::min<std::uint64_t>(block.size(), size - written));
        if (std::fwrite(block.data(), 1, count, out) != count) {
            return false;
        }
        written += count;
    }
    return true;
}

// False when not every byte reached the file.
bool writeLog(std::FILE* out, std::uint64_t size, std::size_t names, std::uint64_t seed,
              std::size_t downloads) {
    CallerLogGenerator generator(names, seed, downloads);
    std::string text;
    std::uint64_t written = 0;
    for (;;) {
        generator.appendCall(text);
        const bool full = written + text.size() > size;
        if (full) {
            const auto fits = static_cast<std::size_t>(size - written);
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

int usage() {
    std::cerr << "usage: make_caller_log FOLDER SIZE[K|M|G] [NAMES [SEED [DOWNLOADS]]]\n"
                 "       make_caller_log --shape SHAPE FOLDER SIZE[K|M|G]\n"
                 "shapes:";
    for (const Shape& shape : shapes) {
        std::cerr << " " << shape.name;
    }
    std::cerr << "\n";
    return 2;
}

// Writes the log with `write` and the settings beside it.
template <typename Write>
int makeBoard(const std::filesystem::path& folder, Write write) {
    std::filesystem::create_directories(folder);
    const std::filesystem::path logPath = folder / "callers.log";

    std::FILE* log = std::fopen(logPath.c_str(), "wb");
    bool written = log != nullptr && write(log);
    written = log != nullptr && std::fclose(log) == 0 && written;
    if (!written || !writeSettings(folder / "bramwick.cfg")) {
        std::cerr << "make_caller_log: could not write to " << folder << "\n";
        return 1;
    }
    std::cout << std::filesystem::file_size(logPath) << " bytes in " << logPath.string() << "\n";
    return 0;
}

int makeCallerLog(int argc, char** argv) {
    if (argc >= 2 && std::string_view(argv[1]) == "--shape") {
        const Shape* shape = argc == 5 ? findShape(argv[2]) : nullptr;
        const std::optional<std::uint64_t> size = argc == 5 ? parseCount(argv[4]) : std::nullopt;
        if (shape == nullptr || !size) {
            return usage();
        }
        return makeBoard(argv[3], [&](std::FILE* log) { return writeShape(log, *size, *shape); });
    }
    const std::optional<std::uint64_t> size = argc >= 3 ? parseCount(argv[2]) : std::nullopt;
    const std::optional<std::uint64_t> names =
        argc >= 4 ? parseCount(argv[3]) : std::optional<std::uint64_t>(10000);
    const std::optional<std::uint64_t> seed =
        argc >= 5 ? parseCount(argv[4]) : std::optional<std::uint64_t>(1);
    const std::optional<std::uint64_t> downloads =
        argc >= 6 ? parseCount(argv[5]) : std::optional<std::uint64_t>(55);
    if (argc < 3 || argc > 6 || !size || !names || *names == 0 || !seed || !downloads ||
        *downloads < 1 || *downloads > 99) {
        return usage();
    }
    return makeBoard(argv[1], [&](std::FILE* log) {
        return writeLog(log, *size, static_cast<std::size_t>(*names), *seed,
                        static_cast<std::size_t>(*downloads));
    });
}

}  // namespace
}  // namespace bramwick::bench

int main(int argc, char** argv) {
    return bramwick::bench::makeCallerLog(argc, argv);
}
