#include <algorithm>
#include <cstdio>

#include "Commands.h"
#include "Core/TimeZones.h"
#include "Journal.h"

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

    auto journal = readJournal(context.dataDirectory);
    if (!journal) {
        std::fprintf(stderr, "brantle-cli: %s\n", journal.error().message.c_str());
        return kProblemFound;
    }
    std::vector<const InputRecord*> found;
    for (const InputRecord& record : journal->records) {
        if (record.matches(app, *query)) found.push_back(&record);
    }
    std::stable_sort(found.begin(), found.end(),
                     [](const InputRecord* a, const InputRecord* b) { return a->startedAt > b->startedAt; });
    for (const InputRecord* record : found) {
        std::printf("## %s %s · %s (%s)\n%s\n\n", record->day.c_str(),
                    formatInstant(record->startedAt, "HH:mm", record->timeZoneID).c_str(),
                    record->app.name.c_str(), record->app.bundleID.c_str(), record->text().c_str());
    }
    return kSuccess;
}

}  // namespace brantle::cli
