/*
 * Fills Settings from consecutive fields of one file, so the order of the readField() calls
 * decides which value lands where, dropped ones included.
 */
#include "run/settings.hpp"

#include "textio/input_file.hpp"

namespace bramwick {

Settings loadSettings(FileSystem& files) {
    InputFile input = openInput(files, settingsFileName);
    Settings settings;
    settings.logDirectory = input.readField();
    settings.bulletinDirectory = input.readField();
    settings.ansiBulletinFile = input.readField();
    settings.plainBulletinFile = input.readField();
    input.readField();  // the fifth value is only counted
    settings.titleLine = input.readField();
    input.readField();  // and so is the seventh
    input.close();
    return settings;
}

// An empty folder gives false: a name joined to it has nothing to run into.
bool lacksClosingSeparator(std::string_view folder) {
    return !folder.empty() && !folder.ends_with('\\') && !folder.ends_with('/') &&
           !folder.ends_with(':');
}

}  // namespace bramwick
