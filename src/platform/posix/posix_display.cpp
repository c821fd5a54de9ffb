/*
 * Asks the terminal on standard output for its size, keeping the ScreenSize default for a
 * dimension reported as zero or when the query fails.
 */
#include "platform/posix/posix_display.hpp"

#include <sys/ioctl.h>
#include <unistd.h>

namespace bramwick {

ScreenSize PosixDisplay::screenSize() const {
    ScreenSize size;
    winsize window{};
    if (::ioctl(STDOUT_FILENO, TIOCGWINSZ, &window) == 0) {
        if (window.ws_col > 0) {
            size.columns = window.ws_col;
        }
        if (window.ws_row > 0) {
            size.rows = window.ws_row;
        }
    }
    return size;
}

}  // namespace bramwick
