#include "Core/RecordStatistics.h"

#include <unicode/gregocal.h>
#include <unicode/timezone.h>

#include <algorithm>
#include <set>
#include <unordered_map>

#include "Core/GraphemeCursor.h"
#include "Core/TimeZones.h"
#include "Core/UnicodeText.h"

namespace brantle {

size_t characterCount(const InputRecord& record) {
    const std::u16string text = toUTF16(record.text());
    return GraphemeCursor(text).allBoundaries().size() - 1;
}

std::vector<std::string> lastSevenDayKeys(Instant now, const std::string& timeZoneID) {
    const std::unique_ptr<icu::TimeZone> zone = timeZoneOrCurrent(timeZoneID);
    UErrorCode status = U_ZERO_ERROR;
    icu::GregorianCalendar calendar(zone->clone(), status);
    calendar.setTime(icuDateFromInstant(now), status);
    // Noon keeps a day's arithmetic clear of daylight-saving jumps around midnight.
    calendar.set(UCAL_HOUR_OF_DAY, 12);
    calendar.set(UCAL_MINUTE, 0);
    calendar.add(UCAL_DATE, -6, status);
    std::vector<std::string> keys;
    for (int i = 0; i < 7; ++i) {
        keys.push_back(dayKey(instantFromICUDate(calendar.getTime(status)), *zone));
        calendar.add(UCAL_DATE, 1, status);
    }
    return keys;
}

RecordStatistics computeStatistics(const RecordList& records, const std::vector<std::string>& sevenDays,
                                   bool weekOnly) {
    return computeStatistics(records, sevenDays, weekOnly,
                             [&records](size_t position) { return characterCount(records[position]); });
}

size_t chartUpperBound(const std::vector<size_t>& values) {
    const size_t largest = values.empty() ? 0 : *std::max_element(values.begin(), values.end());
    return largest < 11 ? 10 : largest;
}

RecordStatistics computeStatistics(const RecordList& records, const std::vector<std::string>& sevenDays,
                                   bool weekOnly, const std::function<size_t(size_t position)>& charactersAt) {
    const std::set<std::string> week(sevenDays.begin(), sevenDays.end());
    RecordStatistics stats;
    std::unordered_map<std::string, size_t> rowOfApp;
    for (size_t position = 0; position < records.size(); ++position) {
        const InputRecord& record = records[position];
        if (weekOnly && week.count(record.day) == 0) continue;
        const size_t characters = charactersAt(position);
        stats.characters += characters;
        stats.recordCount += 1;
        if (record.containsPaste()) stats.pasteCount += 1;
        stats.charactersByDay[record.day] += characters;
        auto [row, inserted] = rowOfApp.emplace(record.app.bundleID, stats.applications.size());
        if (inserted) stats.applications.push_back(ApplicationTotal{record.app, 0, 0});
        stats.applications[row->second].recordCount += 1;
        stats.applications[row->second].characters += characters;
    }
    std::stable_sort(stats.applications.begin(), stats.applications.end(),
                     [](const ApplicationTotal& a, const ApplicationTotal& b) { return a.characters > b.characters; });
    for (const std::string& day : sevenDays) {
        const auto found = stats.charactersByDay.find(day);
        stats.chartValues.push_back(found == stats.charactersByDay.end() ? 0 : found->second);
    }
    stats.chartUpperBound = chartUpperBound(stats.chartValues);
    return stats;
}

}  // namespace brantle
