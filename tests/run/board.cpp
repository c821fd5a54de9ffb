/*
 * Seeds the in-memory files, hands them with the terminal, break key and clock to a run or a
 * listing, and reads the files back as bytes.
 */
#include "run/board.hpp"

#include "run/run.hpp"

namespace bramwick::testing {

Board::Board(std::string_view log) {
    files.addFile(settingsPath, boardSettings);
    files.addFile(logPath, std::string(log));
    files.addFile(ansiPath, oldAnsi);
    files.addFile(plainPath, oldPlain);
}

int Board::run() {
    // Qualified, because a plain run here would find this member, which takes no arguments.
    return bramwick::run(Platform{files, terminal.parts(), breakKey, clock});
}

int Board::list() {
    return listRanking(Platform{files, terminal.parts(), breakKey, clock});
}

std::string Board::file(std::string_view path) const {
    // An empty file gives "", so "(none)" tells a missing one apart.
    return files.fileBytes(path).value_or("(none)");
}

std::vector<std::string> Board::contents() const {
    std::vector<std::string> all;
    for (const std::string& path : files.paths()) {
        all.push_back(path + "=" + files.fileBytes(path).value_or(""));
    }
    return all;
}

}  // namespace bramwick::testing
