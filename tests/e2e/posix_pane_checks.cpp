/*
 * Reads a tmux pane from outside (rows, cursor, scroll region, tty modes) and turns the readings
 * into text and expectations that end-to-end tests share. The two expect functions poll for up to
 * two seconds, then assert on fresh readings, so a timeout ends as an ordinary failed expectation
 * that prints what the pane held. The last two functions build the program's input: a settings
 * file and a callers log.
 */
#include "e2e/pane_checks.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <thread>

namespace bramwick::testing {

std::string row(const TmuxSession& pane, int number) {
    const std::vector<std::string> rows = pane.screen();
    return number >= 1 && number <= static_cast<int>(rows.size()) ? rows[number - 1]
                                                                  : "(no such row)";
}

std::string scrollRegion(const TmuxSession& pane) {
    return pane.display("#{scroll_region_upper} #{scroll_region_lower}");
}

std::string terminalModes(const TmuxSession& pane) {
    // With -F stty opens the pane's tty itself, so nothing is typed into the pane; -g gives the
    // modes as one line that compares as a string.
    const std::string command = "stty -g -F " + pane.display("#{pane_tty}");
    std::string modes;
    if (FILE* stty = popen(command.c_str(), "r")) {
        for (int byte; (byte = std::fgetc(stty)) != EOF && byte != '\n';) {
            modes += static_cast<char>(byte);
        }
        pclose(stty);
    }
    return modes;
}

void pressKeyAtPrompt(const TmuxSession& pane) {
    std::this_thread::sleep_for(std::chrono::milliseconds(400));
    pane.sendKeys({"x"});
}

// The program's last bytes may still be on their way through tmux when its
// exit status is known, so the pane gets a moment to catch up.
void expectTerminalAsFound(const BinaryInTmux& run) {
    const TmuxSession& pane = run.pane();
    // tmux counts these rows from 0: a pane of 25 rows has the full region "0 24".
    const std::string fullScreen =
        "0 " + std::to_string(std::stoi(pane.display("#{pane_height}")) - 1);
    TmuxSession::waitUntil(
        [&] { return pane.cursor().visible && scrollRegion(pane) == fullScreen; },
        std::chrono::seconds(2));
    EXPECT_TRUE(pane.cursor().visible);
    EXPECT_EQ(scrollRegion(pane), fullScreen);
    // Two failed readings would both be empty and pass as equal below, so an empty one fails here.
    EXPECT_NE(run.modesBefore(), "");
    EXPECT_EQ(run.modesAfter(), run.modesBefore());
}

void expectLineBelowThePrompt(const TmuxSession& pane, std::string_view line) {
    const int columns = std::stoi(pane.display("#{pane_width}"));
    // Rounds up: at 80 columns, 80 bytes take 1 row and 81 take 2. An empty line still takes one.
    const int rowsTaken = std::max(1, static_cast<int>((line.size() + columns - 1) / columns));
    // Every row of the line but its last is full, blanks included.
    const auto shown = [&](const std::vector<std::string>& rows, int cursorRow) {
        std::string text;
        for (int number = cursorRow - rowsTaken; number < cursorRow; ++number) {
            std::string part = number >= 1 ? rows[number - 1] : "(above the pane)";
            if (number < cursorRow - 1) {
                part.resize(static_cast<std::size_t>(columns), ' ');
            }
            text += part;
        }
        return text;
    };
    const auto belowThePrompt = [&] {
        const std::vector<std::string> rows = pane.screen();
        const TmuxCursor cursor = pane.cursor();
        // With the cursor on row 6 and a line of 2 rows, the line fills rows 4 and 5 and the
        // prompt is on row 3.
        const int promptRow = cursor.row - rowsTaken - 1;
        return cursor.column == 1 && cursor.visible && shown(rows, cursor.row) == line &&
               promptRow >= 1 && rows[promptRow - 1] == promptText;
    };
    // The last bytes may still be on their way through tmux.
    TmuxSession::waitUntil(belowThePrompt, std::chrono::seconds(2));
    const std::vector<std::string> rows = pane.screen();
    const TmuxCursor cursor = pane.cursor();
    EXPECT_EQ(cursor.column, 1);
    EXPECT_TRUE(cursor.visible);
    EXPECT_EQ(shown(rows, cursor.row), line);
    const int promptRow = cursor.row - rowsTaken - 1;
    EXPECT_EQ(promptRow >= 1 ? rows[promptRow - 1] : "(above the pane)", promptText);
}

std::string boardSettings(const std::string& bulletinFolder) {
    return "\r\n" + bulletinFolder + "\r\nTOPTEN.ANS\r\nTOPTEN.TXT\r\n\r\nTop Files\r\n\r\n";
}

std::string downloads(int count) {
    std::string log;
    for (int entry = 0; entry < count; ++entry) {
        // Names repeat after 13 entries: entries 0 and 13 are both GAME0.ZIP.
        log +=
            "    Downloaded    D:\\UP\\GAME" + std::to_string(entry % 13) + ".ZIP at 08:13:02\r\n";
    }
    return log;
}

}  // namespace bramwick::testing
