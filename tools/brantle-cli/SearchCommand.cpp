#include <algorithm>
#include <cstdio>
#include <iterator>

#include "Commands.h"
#include "Core/RecordQuery.h"
#include "Core/TimeZones.h"
#include "Journal.h"
#include "Output.h"

namespace brantle::cli {

const Command kSearchCommand{
    "search", "print the records that contain a text, newest first",
    "usage: brantle-cli [--data-directory DIR] search QUERY [--app ID]\n"
    "\n"
    "Prints every record whose text or application name contains QUERY (ignoring case and\n"
    "accents; used exactly as given), of application ID when given, newest first: a heading\n"
    "line with the day, the time in the record's time zone and the application, then the text.\n",
    runSearch};

int runSearch(const CommandContext& context, Arguments& arguments) {
    const std::string app = arguments.option("--app").value_or("");
    const auto query = arguments.positional();
    arguments.expectNothingElse();
    if (!query) throw UsageError("search needs a QUERY");

    // Only the records found are kept: the journal is read a day at a time, and the days are
    // searched on the threads that read them.
    std::vector<InputRecord> found;
    const RecordQuery filter(app, *query);
    auto journal = readJournal(
        context.dataDirectory,
        [&](std::vector<InputRecord>& day) { std::move(day.begin(), day.end(), std::back_inserter(found)); },
        [&filter](const InputRecord& record) { return filter.matches(record); });
    if (!journal) {
        std::fprintf(stderr, "brantle-cli: %s\n", journal.error().message.c_str());
        return kProblemFound;
    }
    // Newest first; records that started together in the journal's own order (by identifier).
    std::sort(found.begin(), found.end(), [](const InputRecord& a, const InputRecord& b) {
        if (a.startedAt != b.startedAt) return a.startedAt > b.startedAt;
        return a.id < b.id;
    });
    // To a file or a pipe the text is exact; on a terminal nothing in it may act as a control.
    const bool terminal = outputIsTerminal();
    const auto shown = [terminal](std::string_view text, bool keepLineBreaks) {
        return terminal ? withVisibleControls(text, keepLineBreaks) : std::string(text);
    };
    for (const InputRecord& record : found) {
        std::string entry = "## " + record.day + " " + formatInstant(record.startedAt, "HH:mm", record.timeZoneID) +
                            " · " + record.app.name + " (" + record.app.bundleID + ")";
        writeOutput(shown(entry, false) + "\n" + shown(record.text(), true) + "\n\n");
    }
    const bool skippedDays = reportUnreadableDays(*journal);
    return finishOutput(skippedDays ? kProblemFound : kSuccess);
}

}  // namespace brantle::cli
