/*
 * Feeds bytes to a reader through a FIFO it creates: the first write opens it once a reader has,
 * and later writes reuse that descriptor until close.
 */
#include "e2e/fifo_writer.hpp"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <stdexcept>

#include "e2e/tmux_session.hpp"

namespace bramwick::testing {

FifoWriter::FifoWriter(const std::filesystem::path& fifo) : fifo_(fifo) {
    if (mkfifo(fifo.c_str(), 0600) != 0) {
        throw std::runtime_error("cannot make the FIFO " + fifo.string());
    }
    // A reader that goes away must fail the write, not end the test.
    signal(SIGPIPE, SIG_IGN);
}

FifoWriter::~FifoWriter() {
    close();
}

bool FifoWriter::write(std::string_view bytes) {
    if (fd_ < 0) {
        // A non-blocking open fails with ENXIO while no reader is there; any other error ends the
        // wait.
        TmuxSession::waitUntil([&] {
            fd_ = open(fifo_.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
            return fd_ >= 0 || errno != ENXIO;
        });
        if (fd_ < 0) {
            return false;
        }
        // Blocking again, so a full pipe makes write wait instead of failing with EAGAIN.
        fcntl(fd_, F_SETFL, 0);
    }
    while (!bytes.empty()) {
        const ssize_t written = ::write(fd_, bytes.data(), bytes.size());
        if (written < 0 && errno == EINTR) {
            continue;
        }
        if (written <= 0) {
            return false;
        }
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
    return true;
}

void FifoWriter::close() {
    if (fd_ >= 0) {
        ::close(fd_);
        // Stops the destructor closing it twice; a later write reopens the FIFO.
        fd_ = -1;
    }
}

}  // namespace bramwick::testing
