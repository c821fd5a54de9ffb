#pragma once
// The settings of a run, read from bramwick.cfg in the current directory.

#include <cstddef>
#include <string>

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

}  // namespace bramwick
