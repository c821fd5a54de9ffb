#include "platform/posix/posix_break_key.hpp"

namespace bramwick {

void PosixBreakKey::switchOff() {
    // A second call must not save the ignoring disposition over the original.
    if (off_) {
        return;
    }
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    if (sigaction(SIGINT, &ignore, &previous_) == 0) {
        off_ = true;
    }
}

void PosixBreakKey::restore() {
    if (!off_) {
        return;
    }
    sigaction(SIGINT, &previous_, nullptr);
    off_ = false;
}

}  // namespace bramwick
