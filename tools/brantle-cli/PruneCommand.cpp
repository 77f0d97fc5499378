#include <charconv>
#include <chrono>
#include <cstdio>

#include "Commands.h"
#include "Journal.h"
#include "Platform/Controller/RetentionRule.h"

namespace brantle::cli {

namespace {

int positiveDays(const std::string& text) {
    int days = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), days);
    if (error != std::errc() || end != text.data() + text.size() || days <= 0) {
        throw UsageError("--older-than takes a whole number of days above zero, not \"" + text + "\"");
    }
    return days;
}

Instant currentInstant() {
    const auto sinceEpoch = std::chrono::system_clock::now().time_since_epoch();
    return std::chrono::duration<double>(sinceEpoch).count() - kReferenceDateUnixSeconds;
}

void printPlan(const RetentionPlan& plan) {
    for (const ExpiredDay& day : plan.days) std::printf("%s  %zu 条记录\n", day.day.c_str(), day.recordCount);
}

void printUnreadable(const std::vector<std::string>& names) {
    for (const std::string& name : names) std::printf("保留无法读取的文件 %s\n", name.c_str());
}

}  // namespace

const Command kPruneCommand{
    "prune", "delete the days older than a number of days, as the program's setting does",
    "usage: brantle-cli [--data-directory DIR] prune --older-than DAYS [--dry-run]\n"
    "\n"
    "Deletes every day of DIR/Daily that ended DAYS × 24 hours ago or earlier, the end of a day\n"
    "being the midnight after it in the time zone its records were made in, exactly as Brantle\n"
    "does when its records are kept for DAYS days. Prints each day it deletes with its number of\n"
    "records, then a summary. A daily file that cannot be read is never deleted; it is listed.\n"
    "With --dry-run, prints what would go and changes nothing.\n"
    "Exit status 1 when a file could not be changed.\n",
    runPrune};

int runPrune(const CommandContext& context, Arguments& arguments) {
    const auto olderThan = arguments.option("--older-than");
    const bool dryRun = arguments.flag("--dry-run");
    arguments.expectNothingElse();
    if (!olderThan) throw UsageError("prune needs --older-than DAYS");
    const int days = positiveDays(*olderThan);
    const std::filesystem::path daily = dailyDirectoryOf(context.dataDirectory);

    auto scan = readJournal(context.dataDirectory);
    if (!scan) {
        std::fprintf(stderr, "brantle-cli: %s: %s\n", daily.c_str(), scan.error().message.c_str());
        return kProblemFound;
    }
    std::vector<std::string> unreadable;
    for (const UnreadableFile& file : scan->unreadable) unreadable.push_back(file.name);
    RetentionPlan plan = expiredDays(scan->records, days, currentInstant());
    if (dryRun || plan.empty()) {
        printPlan(plan);
        printUnreadable(unreadable);
        std::printf("%s%s。\n", dryRun ? "将删除 " : "已删除 ", describeRetentionPlan(plan).c_str());
        return kSuccess;
    }

    // The store's own deletion: it reads each day again before rewriting or removing it.
    auto store = RecordStore::open(context.dataDirectory);
    if (!store) {
        std::fprintf(stderr, "brantle-cli: %s: %s\n", daily.c_str(), store.error().message.c_str());
        return kProblemFound;
    }
    plan = expiredDays(store->records(), days, currentInstant());
    const auto deleted = store->deleteRecords(plan.ids);
    printPlan(plan);
    printUnreadable(store->unreadableFiles());
    if (!deleted) {
        std::fprintf(stderr, "brantle-cli: %s\n", deleted.error().message.c_str());
        return kProblemFound;
    }
    std::printf("已删除 %s。\n", describeRetentionPlan(plan).c_str());
    return kSuccess;
}

}  // namespace brantle::cli
