#pragma once
// What the bulletins take from a run's settings, and the title pad built from
// them. The views point into values that the run keeps for its whole length.

#include <string_view>

namespace bramwick {

struct BulletinSettings {
    std::string_view bulletinDirectory = {};  // joined to a file name as it stands
    std::string_view ansiBulletinFile = {};
    std::string_view plainBulletinFile = {};
    std::string_view titleLine = {};
    std::string_view titlePad = {};
};

}  // namespace bramwick
