#include "run/settings.hpp"

#include "textio/input_file.hpp"

namespace bramwick {

Settings loadSettings(FileSystem& files) {
    InputFile input = openInput(files, settingsFileName);
    Settings settings;
    settings.logDirectory = readField(input);
    settings.bulletinDirectory = readField(input);
    settings.ansiBulletinFile = readField(input);
    settings.plainBulletinFile = readField(input);
    readField(input);  // the fifth value is only counted
    settings.titleLine = readField(input);
    readField(input);  // and so is the seventh
    closeInput(input);
    return settings;
}

}  // namespace bramwick
