// The process entry: make sure of the memory to start with, build the
// platform, read the command line, enter the folders of -C, do what the
// command line asks once, exit with its status.

#include <new>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/current_folder.hpp"
#include "platform/native_platform.hpp"
#include "run/command_line.hpp"
#include "run/run.hpp"
#include "run/start_up.hpp"

namespace {

int start(int argc, char** argv) {
    const std::vector<std::string_view> arguments(argv + (argc > 0 ? 1 : 0), argv + argc);
    bramwick::NativePlatform platform;
    const bramwick::Platform& services = platform.services();
    const bramwick::CommandLine command =
        bramwick::readCommandLine(arguments, services.terminal.facts.textLineEnd);
    switch (command.action) {
        case bramwick::Action::Reply:
            return bramwick::printReply(services, command.text);
        case bramwick::Action::Refuse:
            services.terminal.streams.writeError(command.text);
            return bramwick::usageErrorStatus;
        case bramwick::Action::ListRanking:
        case bramwick::Action::Run:
            break;
    }
    // Before anything is read: the run then is the run started there.
    for (const std::string& folder : command.folders) {
        if (const std::optional<std::string> reason = bramwick::enterFolder(folder)) {
            services.terminal.streams.writeError(
                bramwick::folderFailureLine(folder, *reason, services.terminal.facts.textLineEnd));
            return bramwick::usageErrorStatus;
        }
    }
    const bramwick::RunOptions options{.verbose = command.verbose};
    if (command.action == bramwick::Action::ListRanking) {
        return bramwick::listRanking(services, options);
    }
    return bramwick::run(services, options);
}

}  // namespace

int main(int argc, char** argv) {
    if (!bramwick::startUpMemoryIsThere()) {
        return bramwick::reportStartUpShortOfMemory();
    }
    // Memory that runs out before the run begins (the platform, the command
    // line); a run and a listing report their own.
    try {
        return start(argc, argv);
    } catch (const std::bad_alloc&) {
        return bramwick::reportStartUpShortOfMemory();
    }
}
