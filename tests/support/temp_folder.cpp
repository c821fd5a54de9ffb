/*
 * Makes a folder with a random name for one test, reads and writes files below it, and removes the
 * whole tree at the end. The constructor either leaves a folder that it created itself or throws,
 * so the destructor never deletes one that was there before.
 */
#include "support/temp_folder.hpp"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <random>
#include <stdexcept>
#include <string>
#include <system_error>

namespace bramwick::testing {

std::set<std::string> entryNames(const std::filesystem::path& folder) {
    std::set<std::string> names;
    for (const std::filesystem::directory_entry& entry :
         std::filesystem::directory_iterator(folder)) {
        names.insert(entry.path().filename().string());
    }
    return names;
}

// As mkdtemp makes it, on every platform: a new name, the owner's alone.
TempFolder::TempFolder() {
    constexpr std::string_view letters =
        "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
    std::random_device seed;
    std::mt19937_64 random(seed());
    const std::filesystem::path base = std::filesystem::temp_directory_path();
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string name = "bramwick-test-";
        for (int i = 0; i < 6; ++i) {
            // Six letters out of 62 give about 57 thousand million names, so a clash is rare.
            name += letters[random() % letters.size()];
        }
        // False means that the name is taken already, and another is tried; other failures throw.
        if (std::filesystem::create_directory(base / name)) {
            path_ = base / name;
            // A new folder gets its mode from the umask; this replaces it with access for the
            // owner alone.
            std::filesystem::permissions(path_, std::filesystem::perms::owner_all,
                                         std::filesystem::perm_options::replace);
            return;
        }
    }
    throw std::runtime_error("cannot make a temporary folder");
}

TempFolder::~TempFolder() {
    // With an error code to fill, remove_all reports a failure there instead of throwing out of
    // the destructor.
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
}

void TempFolder::write(const std::filesystem::path& relative, std::string_view bytes) const {
    const std::filesystem::path file = path_ / relative;
    // An output stream creates the file but not the folders above it.
    std::filesystem::create_directories(file.parent_path());
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out) {
        throw std::runtime_error("cannot write " + file.string());
    }
}

std::string TempFolder::dosPath(std::string_view relative) const {
    std::string path = (path_ / relative).string();
    // A file at /tmp/x/a.txt comes out as \tmp\x\a.txt, with no drive letter added.
    std::replace(path.begin(), path.end(), '/', '\\');
    return path;
}

std::string TempFolder::read(const std::filesystem::path& relative) const {
    std::ifstream in(path_ / relative, std::ios::binary);
    if (!in) {
        throw std::runtime_error("cannot read " + (path_ / relative).string());
    }
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

}  // namespace bramwick::testing
