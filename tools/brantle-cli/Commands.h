#pragma once

#include <filesystem>
#include <string>

#include "Arguments.h"

namespace brantle::cli {

// Exit statuses of brantle-cli.
enum ExitStatus : int {
    kSuccess = 0,
    kProblemFound = 1,
    kBadUsage = 2,
    kQuitRefused = 3,
};

struct CommandContext {
    std::filesystem::path dataDirectory;
};

// One command: its help text and what it does with the arguments after its name.
struct Command {
    const char* name;
    const char* summary;
    const char* help;
    int (*run)(const CommandContext& context, Arguments& arguments);
};

int runCheck(const CommandContext& context, Arguments& arguments);
int runExport(const CommandContext& context, Arguments& arguments);
int runSearch(const CommandContext& context, Arguments& arguments);
int runStats(const CommandContext& context, Arguments& arguments);
int runReplay(const CommandContext& context, Arguments& arguments);
int runPrune(const CommandContext& context, Arguments& arguments);

extern const Command kCheckCommand;
extern const Command kExportCommand;
extern const Command kSearchCommand;
extern const Command kStatsCommand;
extern const Command kReplayCommand;
extern const Command kPruneCommand;

}  // namespace brantle::cli
