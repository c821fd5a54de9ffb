#pragma once
// The few arguments the program answers; every other argument is ignored.

#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace bramwick {

// The text to print instead of running (usage for --help, -h and /?, the
// version for --version), or nothing when the run should go ahead.
std::optional<std::string> commandLineReply(std::span<const std::string_view> arguments);

}  // namespace bramwick
