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

void RecordKeys::update(const RecordList& before, const RecordList& after) {
    const SharedEnds ends = sharedEnds(before, after);
    const size_t prefix = ends.prefix;
    const size_t suffix = ends.suffix;
    const size_t changed = after.size() - prefix - suffix;
    // Another list altogether (the first load, a reload): counting afresh is quicker.
    if (dayOf.size() != before.size() || changed > after.size() / 2) {
        *this = RecordKeys(after);
        return;
    }

    std::vector<uint32_t> newDays;
    std::vector<uint32_t> newApps;
    newDays.reserve(changed);
    newApps.reserve(changed);
    for (size_t position = prefix; position < prefix + changed; ++position) {
        const InputRecord& record = after[position];
        const auto at = std::lower_bound(days.begin(), days.end(), record.day);
        const auto rank = static_cast<uint32_t>(at - days.begin());
        if (at == days.end() || *at != record.day) {
            // A day new to the list: the days after it move up by one.
            days.insert(at, record.day);
            for (uint32_t& day : dayOf) {
                if (day >= rank) ++day;
            }
            for (uint32_t& day : newDays) {
                if (day >= rank) ++day;
            }
        }
        newDays.push_back(rank);
        uint32_t app = applicationIndex(record.app.bundleID);
        if (app == applications.size()) applications.push_back(record.app);
        newApps.push_back(app);
    }
    const auto replaceMiddle = [&](std::vector<uint32_t>& keys, const std::vector<uint32_t>& middle) {
        const auto from = keys.begin() + static_cast<std::ptrdiff_t>(prefix);
        const auto removedEnd = keys.end() - static_cast<std::ptrdiff_t>(suffix);
        keys.insert(keys.erase(from, removedEnd), middle.begin(), middle.end());
    };
    replaceMiddle(dayOf, newDays);
    replaceMiddle(appOf, newApps);

    // Days no record has any more go.
    std::vector<size_t> recordsOfDay(days.size(), 0);
    for (uint32_t day : dayOf) ++recordsOfDay[day];
    if (std::find(recordsOfDay.begin(), recordsOfDay.end(), 0) != recordsOfDay.end()) {
        std::vector<uint32_t> renumbered(days.size(), 0);
        std::vector<std::string> kept;
        for (size_t day = 0; day < days.size(); ++day) {
            renumbered[day] = static_cast<uint32_t>(kept.size());
            if (recordsOfDay[day] > 0) kept.push_back(std::move(days[day]));
        }
        days = std::move(kept);
        for (uint32_t& day : dayOf) day = renumbered[day];
    }

    // Applications in the order of their first record, each with that record's identity.
    constexpr size_t kNone = static_cast<size_t>(-1);
    std::vector<size_t> firstRecord(applications.size(), kNone);
    for (size_t position = 0; position < appOf.size(); ++position) {
        if (firstRecord[appOf[position]] == kNone) firstRecord[appOf[position]] = position;
    }
    std::vector<uint32_t> order;
    for (uint32_t app = 0; app < applications.size(); ++app) {
        if (firstRecord[app] != kNone) order.push_back(app);
    }
    std::sort(order.begin(), order.end(), [&](uint32_t a, uint32_t b) { return firstRecord[a] < firstRecord[b]; });
    const bool renumber = order.size() != applications.size() ||
                          !std::is_sorted(order.begin(), order.end()) ||
                          (!order.empty() && order.back() + 1 != order.size());
    std::vector<AppIdentity> ordered;
    ordered.reserve(order.size());
    for (uint32_t app : order) ordered.push_back(after[firstRecord[app]].app);
    if (renumber) {
        std::vector<uint32_t> place(applications.size(), 0);
        for (uint32_t at = 0; at < order.size(); ++at) place[order[at]] = at;
        for (uint32_t& app : appOf) app = place[app];
    }
    applications = std::move(ordered);
}

uint32_t RecordKeys::applicationIndex(std::string_view bundleID) const {
    const auto found = std::find_if(applications.begin(), applications.end(),
                                    [&](const AppIdentity& app) { return app.bundleID == bundleID; });
    return static_cast<uint32_t>(found - applications.begin());
}

}  // namespace brantle
