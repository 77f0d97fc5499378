#include <unicode/numberformatter.h>

#include <cstdio>

#include "Commands.h"
#include "Core/RecordStatistics.h"
#include "Core/TimeZones.h"
#include "Journal.h"
#include "Output.h"

namespace brantle::cli {

const Command kStatsCommand{
    "stats", "print the statistics: characters, records, applications, days, pastes",
    "usage: brantle-cli [--data-directory DIR] stats [--all]\n"
    "\n"
    "Prints the figures of the statistics view for the last seven days (all records with\n"
    "--all): characters, records, applications and days with records; the characters of each\n"
    "of the seven days ending today; the applications by characters; the records holding a\n"
    "paste. Characters are grapheme clusters, spaces and line breaks included.\n",
    runStats};

namespace {

std::string grouped(size_t value) {
    UErrorCode status = U_ZERO_ERROR;
    static const icu::number::LocalizedNumberFormatter formatter =
        icu::number::NumberFormatter::withLocale(icu::Locale("zh_CN"));
    std::string out;
    formatter.formatInt(static_cast<int64_t>(value), status).toString(status).toUTF8String(out);
    return U_SUCCESS(status) ? out : std::to_string(value);
}

Instant currentInstant() {
    return static_cast<double>(std::chrono::duration_cast<std::chrono::microseconds>(
                                   std::chrono::system_clock::now().time_since_epoch())
                                   .count()) /
               1e6 -
           kReferenceDateUnixSeconds;
}

}  // namespace

int runStats(const CommandContext& context, Arguments& arguments) {
    const bool all = arguments.flag("--all");
    arguments.expectNothingElse();
    auto journal = readJournal(context.dataDirectory);
    if (!journal) {
        std::fprintf(stderr, "brantle-cli: %s\n", journal.error().message.c_str());
        return kProblemFound;
    }
    const std::vector<std::string> week = lastSevenDayKeys(currentInstant(), currentTimeZoneID());
    const RecordStatistics stats = computeStatistics(journal->records, week, !all);

    std::printf("统计范围：%s\n", all ? "全部" : "近 7 天");
    std::printf("记录字数：%s\n", grouped(stats.characters).c_str());
    std::printf("记录条数：%s\n", grouped(stats.recordCount).c_str());
    std::printf("使用应用：%s\n", grouped(stats.applicationCount()).c_str());
    std::printf("有记录的天数：%s\n", grouped(stats.dayCount()).c_str());
    std::printf("\n近 7 天字数\n");
    for (size_t i = 0; i < week.size(); ++i) {
        std::printf("%s  %s\n", week[i].c_str(), grouped(stats.chartValues[i]).c_str());
    }
    std::printf("\n应用分布（%zu 条含粘贴内容）\n", stats.pasteCount);
    if (stats.applications.empty()) std::printf("这段时间还没有记录\n");
    const bool terminal = outputIsTerminal();
    for (const ApplicationTotal& row : stats.applications) {
        const std::string line = row.app.name + " (" + row.app.bundleID + ")";
        writeOutput(terminal ? withVisibleControls(line, false) : line);
        std::printf("  %zu 条 · %s 字\n", row.recordCount, grouped(row.characters).c_str());
    }
    const bool skippedDays = reportUnreadableDays(*journal);
    return finishOutput(skippedDays ? kProblemFound : kSuccess);
}

}  // namespace brantle::cli
