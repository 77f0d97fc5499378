#pragma once

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "Core/InputRecord.h"
#include "Core/RecordList.h"

namespace brantle {

// Characters (grapheme clusters) of a record's text, spaces and line breaks included.
size_t characterCount(const InputRecord& record);

// The day keys of the seven days ending with the day of `now`, oldest first, counted in whole
// calendar days of the given zone.
std::vector<std::string> lastSevenDayKeys(Instant now, const std::string& timeZoneID);

struct ApplicationTotal {
    AppIdentity app;  // as in the first of its records
    size_t recordCount = 0;
    size_t characters = 0;
};

// What the statistics show for a set of records.
struct RecordStatistics {
    size_t characters = 0;
    size_t recordCount = 0;
    size_t pasteCount = 0;                         // records holding a confirmed paste
    std::map<std::string, size_t> charactersByDay;  // days with at least one record
    std::vector<ApplicationTotal> applications;     // most characters first
    std::vector<size_t> chartValues;               // characters of each of the seven days
    size_t chartUpperBound = 10;                    // at least 10

    size_t applicationCount() const { return applications.size(); }
    size_t dayCount() const { return charactersByDay.size(); }
};

// Counts the records whose day is one of `sevenDays` (or all of them when `weekOnly` is
// false); the chart always covers the seven days.
RecordStatistics computeStatistics(const RecordList& records, const std::vector<std::string>& sevenDays,
                                   bool weekOnly);
// The same with each record's character count given by position, for callers that counted
// them once already (counting years of text on every drawing is too slow).
RecordStatistics computeStatistics(const RecordList& records, const std::vector<std::string>& sevenDays,
                                   bool weekOnly, const std::function<size_t(size_t position)>& charactersAt);

// The chart's upper bound for the seven values: at least 10, else the largest value.
size_t chartUpperBound(const std::vector<size_t>& values);

}  // namespace brantle
