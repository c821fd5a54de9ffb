// The process entry: build the platform, run once, exit with the run's status.

#include <string_view>
#include <vector>

#include "platform/native_platform.hpp"
#include "run/command_line.hpp"
#include "run/run.hpp"

int main(int argc, char** argv) {
    const std::vector<std::string_view> arguments(argv + (argc > 0 ? 1 : 0), argv + argc);
    bramwick::NativePlatform platform;
    if (auto reply = bramwick::commandLineReply(arguments)) {
        platform.services().terminal.writeOutput(*reply);
        return 0;
    }
    return bramwick::run(platform.services());
}
