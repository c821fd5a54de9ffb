#include "run/start_up.hpp"

#include <array>
#include <cstddef>
#include <cstdlib>
#include <string_view>

#include "platform/run_error.hpp"
#include "platform/start_up_output.hpp"
#include "run/run_ending.hpp"

namespace bramwick {

namespace {

// GCC's C++ library takes a reserve with the process's first allocation,
// before main (71 KiB with GCC 12), that it makes the exceptions of memory
// run out from; when there is no memory for it, it goes without, and an
// exception raised with no memory left then ends the process
// (std::terminate) instead of reaching its catch. Without the reserve the
// heap never began (the C library asks the system for over 128 KiB for it),
// and this block cannot be had either; with it, the heap holds this block
// still, and the check takes nothing more from the system.
constexpr std::size_t checkedBlock = 32 * 1024;

// Text joined in place: the report must not ask for memory.
class FixedText {
  public:
    FixedText& operator<<(std::string_view text) {
        for (const char byte : text) {
            if (length_ < bytes_.size()) {
                bytes_[length_++] = byte;
            }
        }
        return *this;
    }
    std::string_view text() const { return {bytes_.data(), length_}; }

  private:
    std::array<char, 80> bytes_{};
    std::size_t length_ = 0;
};

}  // namespace

bool startUpMemoryIsThere() {
    // Through a volatile pointer: a block asked for and given back unused
    // may otherwise be no request at all.
    void* volatile block = std::malloc(checkedBlock);
    const bool there = block != nullptr;
    std::free(block);
    return there;
}

int reportStartUpShortOfMemory() noexcept {
    const RunError error(ErrorNumber::OutOfMemory, Operation::AllocateMemory);
    const std::string_view message = errorMessage(error.number());
    FixedText report;
    report << "\r\n" << message << "\r\n";
    writeStartUpOutput(report.text());
    FixedText line;
    line << "bramwick: starting up: " << message;
    writeStartUpErrorLine(line.text());
    return exitStatus(error);
}

}  // namespace bramwick
