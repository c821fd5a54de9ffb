// The process entry: read the command line, build the platform, do what the
// command line asks once, exit with its status.

#include <string_view>
#include <vector>

#include "platform/native_platform.hpp"
#include "run/command_line.hpp"
#include "run/run.hpp"

int main(int argc, char** argv) {
    const std::vector<std::string_view> arguments(argv + (argc > 0 ? 1 : 0), argv + argc);
    const bramwick::CommandLine command = bramwick::readCommandLine(arguments);
    bramwick::NativePlatform platform;
    const bramwick::Platform& services = platform.services();
    switch (command.action) {
        case bramwick::Action::Reply:
            services.terminal.writeOutput(command.text);
            return 0;
        case bramwick::Action::Refuse:
            services.terminal.writeError(command.text);
            return bramwick::usageErrorStatus;
        case bramwick::Action::ListRanking:
            return bramwick::listRanking(services);
        case bramwick::Action::Run:
            break;
    }
    return bramwick::run(services);
}
