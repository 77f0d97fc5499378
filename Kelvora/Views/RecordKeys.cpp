#include "Kelvora/Views/RecordKeys.h"

#include <algorithm>
#include <numeric>
#include <unordered_map>

namespace brantle {

RecordKeys::RecordKeys(const RecordList& records) {
    std::unordered_map<std::string_view, uint32_t> dayIndex;
    std::unordered_map<std::string_view, uint32_t> appIndex;
    std::vector<std::string_view> seenDays;
    dayOf.reserve(records.size());
    appOf.reserve(records.size());
    for (const InputRecord& record : records) {
        // Records come day by day, so the day is usually the previous record's.
        if (seenDays.empty() || seenDays[dayOf.back()] != record.day) {
            auto [day, added] = dayIndex.try_emplace(record.day, static_cast<uint32_t>(seenDays.size()));
            if (added) seenDays.push_back(record.day);
            dayOf.push_back(day->second);
        } else {
            dayOf.push_back(dayOf.back());
        }
        auto [app, added] = appIndex.try_emplace(record.app.bundleID, static_cast<uint32_t>(applications.size()));
        if (added) applications.push_back(record.app);
        appOf.push_back(app->second);
    }
    // Number the days in the order of their keys, so a range of days is a range of numbers.
    std::vector<uint32_t> order(seenDays.size());
    std::iota(order.begin(), order.end(), 0);
    std::sort(order.begin(), order.end(), [&](uint32_t a, uint32_t b) { return seenDays[a] < seenDays[b]; });
    std::vector<uint32_t> rank(seenDays.size());
    days.reserve(seenDays.size());
    for (uint32_t place = 0; place < order.size(); ++place) {
        rank[order[place]] = place;
        days.emplace_back(seenDays[order[place]]);
    }
    for (uint32_t& day : dayOf) day = rank[day];
}

uint32_t RecordKeys::applicationIndex(std::string_view bundleID) const {
    const auto found = std::find_if(applications.begin(), applications.end(),
                                    [&](const AppIdentity& app) { return app.bundleID == bundleID; });
    return static_cast<uint32_t>(found - applications.begin());
}

}  // namespace brantle
