#include <cstdio>

#include "Commands.h"
#include "Journal.h"

namespace brantle::cli {

const Command kCheckCommand{
    "check", "read every daily file as the program does and list the unreadable ones",
    "usage: brantle-cli [--data-directory DIR] check\n"
    "\n"
    "Reads every daily file of DIR/Daily exactly as Brantle loads them and prints one line for\n"
    "each file it would refuse, with the reason, then a summary line. Never writes anything.\n"
    "Exit status 1 when any file is unreadable.\n",
    runCheck};

int runCheck(const CommandContext& context, Arguments& arguments) {
    arguments.expectNothingElse();
    auto scan = readJournal(context.dataDirectory);
    if (!scan) {
        std::fprintf(stderr, "brantle-cli: %s: %s\n", dailyDirectoryOf(context.dataDirectory).c_str(),
                     scan.error().message.c_str());
        return kProblemFound;
    }
    for (const UnreadableFile& file : scan->unreadable) {
        std::printf("%s\n", RecordStore::unreadableFileMessage(file.name, file.reason).c_str());
    }
    std::printf("每日文件 %zu 个，记录 %zu 条，无法读取的文件 %zu 个。\n", scan->dailyFileCount,
                scan->records.size(), scan->unreadable.size());
    return scan->unreadable.empty() ? kSuccess : kProblemFound;
}

}  // namespace brantle::cli
