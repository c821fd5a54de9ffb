#include "platform/posix/posix_clock.hpp"

#include <ctime>

#include "platform/run_error.hpp"

namespace bramwick {

LocalDate PosixClock::today() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    if (now == static_cast<std::time_t>(-1) || localtime_r(&now, &local) == nullptr) {
        // Only a clock set beyond any year the system can count gets here.
        throw RunError(ErrorNumber::IllegalFunctionCall, Operation::Unknown);
    }
    return {local.tm_year + 1900, local.tm_mon + 1, local.tm_mday};
}

}  // namespace bramwick
