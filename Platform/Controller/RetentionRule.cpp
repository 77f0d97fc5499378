#include "Platform/Controller/RetentionRule.h"

#include <map>

#include "Core/TimeZones.h"

namespace brantle {

RetentionPlan expiredDays(const RecordList& records, int keepDays, Instant now) {
    RetentionPlan plan;
    if (keepDays <= kKeepForever) return plan;
    const Instant limit = now - static_cast<double>(keepDays) * 24 * 60 * 60;
    // The day the limit falls on, per zone: a day before it in its zone has ended by then.
    std::map<std::string, std::string> limitDayByZone;
    struct Day {
        bool expired = true;
        std::vector<Uuid> ids;
    };
    std::map<std::string, Day> days;
    for (const InputRecord& record : records) {
        auto [zone, added] = limitDayByZone.try_emplace(record.timeZoneID);
        if (added) zone->second = dayKey(limit, record.timeZoneID);
        Day& day = days[record.day];
        day.ids.push_back(record.id);
        if (!(record.day < zone->second)) day.expired = false;
    }
    for (auto& [key, day] : days) {
        if (!day.expired) continue;
        plan.days.push_back({key, day.ids.size()});
        plan.ids.insert(day.ids.begin(), day.ids.end());
    }
    return plan;
}

std::string describeRetentionPlan(const RetentionPlan& plan) {
    return std::to_string(plan.days.size()) + " 天的 " + std::to_string(plan.recordCount()) + " 条记录";
}

}  // namespace brantle
