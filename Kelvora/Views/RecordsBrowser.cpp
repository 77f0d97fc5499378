#include "Kelvora/Views/RecordsBrowser.h"

#include <QLocale>

#include <algorithm>
#include <cstring>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <set>

#include "Core/RecordStatistics.h"
#include "Core/TextSearch.h"
#include "Core/TimeZones.h"
#include "Kelvora/Views/JournalDate.h"
#include "Platform/Controller/ExclusionList.h"

namespace brantle {

BrowserState BrowserState::openingOn(const std::string& today) {
    BrowserState state;
    state.today = today;
    state.day = today;
    return state;
}

void navigate(BrowserState& state, std::optional<std::string> day) {
    state.day = std::move(day);
    state.appID.clear();
    state.query.clear();
    state.searching = false;
    state.reviewing = false;
}

void editQuery(BrowserState& state, std::string query) {
    if (state.query.empty() && !query.empty()) {
        state.reviewing = false;
        state.day.reset();
        state.appID.clear();
    }
    state.query = std::move(query);
}

void refreshDay(BrowserState& state, const std::string& newToday) {
    if (state.day && *state.day == state.today) state.day = newToday;
    state.today = newToday;
}

std::string trimmedQuery(const std::string& query) {
    return QString::fromStdString(query).trimmed().toStdString();
}

std::vector<InputRecord> TimelineContent::visibleRecords(const RecordList& records) const {
    std::vector<InputRecord> out;
    out.reserve(recordCount);
    for (const TimelineGroup& group : groups) {
        for (size_t position : group.records) out.push_back(records[position]);
    }
    return out;
}

std::unordered_set<Uuid> TimelineContent::visibleIDs(const RecordList& records) const {
    std::unordered_set<Uuid> out;
    for (const TimelineGroup& group : groups) {
        for (size_t position : group.records) out.insert(records[position].id);
    }
    return out;
}

void RecordsBrowser::setRecords(const RecordList& records) {
    records_ = records;
    dayCounts_.clear();
    for (const InputRecord& record : records_) ++dayCounts_[record.day];
    index_.update(records_);
}

std::vector<DayEntry> RecordsBrowser::dayList(const std::string& today) const {
    std::vector<DayEntry> days;
    days.reserve(dayCounts_.size() + 1);
    if (!dayCounts_.contains(today)) days.push_back(DayEntry{today, 0});
    for (const auto& [key, count] : dayCounts_) days.push_back(DayEntry{key, count});
    std::sort(days.begin(), days.end(), [](const DayEntry& a, const DayEntry& b) { return a.key > b.key; });
    return days;
}

TimelineContent RecordsBrowser::timeline(const BrowserState& state) {
    TimelineContent content;
    const std::string query = trimmedQuery(state.query);
    const std::u16string folded = foldedForSearch(query);
    // Searching and counting everything need the facts of every record; a single day is
    // counted directly, so a window opened on today never waits for the worker.
    const bool wholeList = !state.day.has_value() || !query.empty();
    const RecordSearchIndex::Facts* facts = wholeList || index_.isReady() ? &index_.facts() : nullptr;

    std::vector<size_t> dayRecords;
    std::unordered_set<std::string_view> seenApps;
    for (size_t position = 0; position < records_.size(); ++position) {
        const InputRecord& record = records_[position];
        if (state.day && record.day != *state.day) continue;
        dayRecords.push_back(position);
        if (seenApps.insert(record.app.bundleID).second) content.applications.push_back(record.app);
    }
    sortByName(content.applications);

    // Newest first: the records arrive mostly day by day, so a group is usually the last one.
    std::vector<TimelineGroup> groups;
    std::unordered_map<std::string_view, size_t> groupOfDay;
    std::unordered_set<std::string_view> visibleApps;
    for (auto it = dayRecords.rbegin(); it != dayRecords.rend(); ++it) {
        const InputRecord& record = records_[*it];
        if (!state.appID.empty() && record.app.bundleID != state.appID) continue;
        if (!query.empty()) {
            const RecordFacts& recordFacts = *(*facts)[*it];
            if (!foldedContains(recordFacts.foldedText, folded) && !foldedContains(recordFacts.foldedName, folded)) {
                continue;
            }
        }
        auto [slot, added] = groupOfDay.try_emplace(record.day, groups.size());
        if (added) groups.push_back(TimelineGroup{record.day, {}});
        groups[slot->second].records.push_back(*it);
        visibleApps.insert(record.app.bundleID);
        content.recordCount += 1;
        content.characters += facts ? (*facts)[*it]->characters : characterCount(record);
    }
    content.applicationCount = visibleApps.size();
    std::stable_sort(groups.begin(), groups.end(),
                     [](const TimelineGroup& a, const TimelineGroup& b) { return a.day > b.day; });
    content.groups = std::move(groups);
    return content;
}

bool resetFilterIfGone(BrowserState& state, const std::vector<AppIdentity>& applications) {
    if (state.appID.empty()) return false;
    const bool present = std::any_of(applications.begin(), applications.end(),
                                     [&](const AppIdentity& app) { return app.bundleID == state.appID; });
    if (present) return false;
    state.appID.clear();
    return true;
}

bool isFiltered(const BrowserState& state) {
    return !trimmedQuery(state.query).empty() || !state.appID.empty();
}

QString timelineTitle(const BrowserState& state, Instant now, const std::string& timeZoneID) {
    if (state.day) return QString::fromStdString(JournalDate::title(*state.day, false, now, timeZoneID));
    return trimmedQuery(state.query).empty() ? QStringLiteral("全部记录") : QStringLiteral("搜索结果");
}

QString countLine(size_t records, size_t characters, size_t applications) {
    const QLocale locale(QLocale::Chinese, QLocale::China);
    return locale.toString(static_cast<qulonglong>(records)) + QStringLiteral(" 条记录  ·  ") +
           locale.toString(static_cast<qulonglong>(characters)) + QStringLiteral(" 字  ·  ") +
           QString::number(applications) + QStringLiteral(" 个应用");
}

std::string yesterdayKey(Instant now, const std::string& timeZoneID) {
    const std::optional<Instant> startOfToday = JournalDate::parse(dayKey(now, timeZoneID), timeZoneID);
    // Noon of the previous day stays clear of daylight-saving jumps around midnight.
    const Instant anchor = startOfToday ? *startOfToday - 12 * 3600.0 : now - 24 * 3600.0;
    return dayKey(anchor, timeZoneID);
}

QString dayRowTitle(const std::string& key, const std::string& today, const std::string& yesterday, Instant now,
                    const std::string& timeZoneID) {
    if (key == today) return QStringLiteral("今天");
    if (key == yesterday) return QStringLiteral("昨天");
    return QString::fromStdString(JournalDate::title(key, false, now, timeZoneID));
}

QString filterLabel(const BrowserState& state, const std::vector<AppIdentity>& applications) {
    for (const AppIdentity& app : applications) {
        if (app.bundleID == state.appID) return QString::fromStdString(app.name);
    }
    return QStringLiteral("所有应用");
}

EmptyStateKind emptyStateKind(const EmptyStateFacts& facts) {
    if (facts.filtered) return EmptyStateKind::noMatch;
    if (!facts.accessibilityGranted && !facts.isDemo) return EmptyStateKind::noAccessibility;
    if (facts.isPaused && !facts.isDemo) return EmptyStateKind::paused;
    return EmptyStateKind::noRecords;
}

}  // namespace brantle
