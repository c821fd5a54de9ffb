/*
 * Changes the process's current directory with chdir and turns the errno of a failure into the
 * text the caller gets.
 */
#include "platform/current_folder.hpp"

#include <unistd.h>

#include <cerrno>
#include <system_error>

#include "platform/posix/descriptor_calls.hpp"

namespace bramwick {

std::optional<std::string> enterFolder(const std::string& folder) {
    if (retryOnInterrupt([&] { return ::chdir(folder.c_str()); }) == 0) {
        return std::nullopt;
    }
    return std::generic_category().message(errno);
}

}  // namespace bramwick
