#pragma once
// The settings of a run, read from bramwick.cfg in the current directory.

#include <cstddef>
#include <string>
#include <string_view>

#include "platform/file_system.hpp"

namespace bramwick {

struct Settings {
    std::string logDirectory;
    std::string bulletinDirectory;
    std::string ansiBulletinFile;
    std::string plainBulletinFile;
    std::string titleLine;
};

inline constexpr const char* settingsFileName = "bramwick.cfg";
inline constexpr std::size_t settingsValueCount = 7;

// Reads the seven values of bramwick.cfg; the fifth and the seventh are dropped.
Settings loadSettings(FileSystem& files);

// Whether the file names joined to a folder line (1 or 2) run into its last
// part: it is not empty and ends in neither \, / nor a drive's colon ("C:"
// is a folder as it stands).
bool lacksClosingSeparator(std::string_view folder);

}  // namespace bramwick
