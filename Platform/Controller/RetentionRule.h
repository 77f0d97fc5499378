#pragma once

#include <array>
#include <string>
#include <unordered_set>
#include <vector>

#include "Core/Instant.h"
#include "Core/RecordList.h"

namespace brantle {

// How long the journal keeps its days: forever (0), or a number of days.
inline constexpr int kKeepForever = 0;
inline constexpr std::array<int, 4> kRetentionChoices{kKeepForever, 30, 90, 365};

// A day of the journal that the rule removes, and how many records it holds.
struct ExpiredDay {
    std::string day;
    size_t recordCount = 0;

    friend bool operator==(const ExpiredDay&, const ExpiredDay&) = default;
};

// What keeping the journal for some days removes now: whole days, oldest first.
struct RetentionPlan {
    std::vector<ExpiredDay> days;
    std::unordered_set<Uuid> ids;

    bool empty() const { return days.empty(); }
    size_t recordCount() const { return ids.size(); }
};

// The days older than the limit. A day is older when it ended `keepDays` × 24 hours before now
// or earlier, its end being the midnight after it in the time zone its records were made in;
// a day whose records were made in several zones goes only when it ended in all of them. So no
// record is removed before it is `keepDays` days old. Only readable days are in `records`:
// a daily file the store cannot read is never part of a plan. Nothing for kKeepForever.
RetentionPlan expiredDays(const RecordList& records, int keepDays, Instant now);

// What a plan removes, in words: "12 天的 340 条记录".
std::string describeRetentionPlan(const RetentionPlan& plan);

}  // namespace brantle
