/*
 * Takes the date from the system's local time, not UTC, dropping the hours.
 */
#include "platform/windows/windows_clock.hpp"

#include "platform/windows/windows_api.hpp"

namespace bramwick {

LocalDate WindowsClock::today() {
    SYSTEMTIME local{};
    ::GetLocalTime(&local);
    return {local.wYear, local.wMonth, local.wDay};
}

}  // namespace bramwick
