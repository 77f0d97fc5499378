// brantle-cli: the journal from a terminal.
#include <array>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "Commands.h"
#include "Platform/Store/RecordStore.h"

namespace {

using namespace brantle::cli;

constexpr std::array<const Command*, 6> kCommands{&kCheckCommand, &kExportCommand, &kSearchCommand,
                                                  &kStatsCommand, &kReplayCommand, &kPruneCommand};

void printUsage(std::FILE* stream) {
    std::fprintf(stream,
                 "usage: brantle-cli [--data-directory DIR] COMMAND [OPTIONS]\n"
                 "\n"
                 "Brantle's journal from a terminal. DIR defaults to %s.\n"
                 "\n"
                 "commands:\n",
                 brantle::RecordStore::defaultDirectory().c_str());
    for (const Command* command : kCommands) std::fprintf(stream, "  %-8s %s\n", command->name, command->summary);
    std::fprintf(stream,
                 "\n"
                 "Run \"brantle-cli COMMAND --help\" for a command's options.\n"
                 "Exit status: 0 success, 1 a problem was found, 2 bad usage, 3 a replay whose quit was refused.\n");
}

const Command* findCommand(const std::string& name) {
    for (const Command* command : kCommands) {
        if (name == command->name) return command;
    }
    return nullptr;
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> arguments(argv + 1, argv + argc);
    if (arguments.empty()) {
        printUsage(stderr);
        return kBadUsage;
    }
    if (arguments.front() == "--help" || arguments.front() == "-h") {
        printUsage(stdout);
        return kSuccess;
    }
    if (arguments.front() == "--version") {
        std::printf("brantle-cli %s\n", BRANTLE_VERSION);
        return kSuccess;
    }
    try {
        Arguments rest(arguments);
        CommandContext context{brantle::RecordStore::defaultDirectory()};
        if (auto directory = rest.option("--data-directory")) context.dataDirectory = *directory;
        const auto name = rest.positional();
        if (!name) throw UsageError("no command given (see --help)");
        const Command* command = findCommand(*name);
        if (command == nullptr) throw UsageError("unknown command \"" + *name + "\" (see --help)");
        if (rest.flag("--help") || rest.flag("-h")) {
            std::fputs(command->help, stdout);
            return kSuccess;
        }
        return command->run(context, rest);
    } catch (const UsageError& error) {
        std::fprintf(stderr, "brantle-cli: %s\n", error.what());
        return kBadUsage;
    }
}
