#include "Kelvora/Views/RecordsBrowser.h"

#include <QLocale>

#include <algorithm>
#include <ranges>
#include <string_view>
#include <unordered_set>

#include "Core/RecordStatistics.h"
#include "Core/TextSearch.h"
#include "Core/TimeZones.h"
#include "Kelvora/Views/JournalDate.h"
#include "Kelvora/Views/SearchText.h"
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
    // Only what changed since the last list is worked out again; the rest is numbers. The list
    // is taken as the store gives it: a day it read again comes as new objects once, and the
    // next saves share them, so each costs only its own records.
    const std::vector<std::string> daysBefore = keys_.days;
    keys_.update(records_, records);
    // The positions before the first change keep their days, unless the days themselves changed.
    const size_t kept = keys_.days == daysBefore ? sharedEnds(records_, records).prefix : 0;
    records_ = records;
    lastSearch_.reset();
    positionsOfDay_.resize(keys_.days.size());
    for (std::vector<size_t>& positions : positionsOfDay_) {
        positions.erase(std::lower_bound(positions.begin(), positions.end(), kept), positions.end());
    }
    for (size_t position = kept; position < records_.size(); ++position) {
        positionsOfDay_[keys_.dayOf[position]].push_back(position);
    }
    appsByName_ = keys_.applications;
    sortByName(appsByName_);
    index_.update(records_);
}

bool RecordsBrowser::needsSearchFacts(const BrowserState& state) {
    return !state.day.has_value() || !trimmedQuery(state.query).empty();
}

bool RecordsBrowser::canShow(const BrowserState& state) {
    return !needsSearchFacts(state) || index_.isReady();
}

std::vector<DayEntry> RecordsBrowser::dayList(const std::string& today) const {
    std::vector<DayEntry> days;
    days.reserve(keys_.days.size() + 1);
    for (size_t day = keys_.days.size(); day-- > 0;) {
        days.push_back(DayEntry{keys_.days[day], positionsOfDay_[day].size()});
    }
    const auto at = std::lower_bound(days.begin(), days.end(), today,
                                     [](const DayEntry& entry, const std::string& key) { return entry.key > key; });
    if (at == days.end() || at->key != today) days.insert(at, DayEntry{today, 0});
    return days;
}

std::vector<AppIdentity> RecordsBrowser::applicationsOf(const std::vector<size_t>& positions) const {
    std::vector<AppIdentity> applications;
    std::vector<char> seen(keys_.applications.size(), 0);
    for (size_t position : positions) {
        if (seen[keys_.appOf[position]]) continue;
        seen[keys_.appOf[position]] = 1;
        applications.push_back(records_[position].app);
    }
    sortByName(applications);
    return applications;
}

TimelineContent RecordsBrowser::timeline(const BrowserState& state) {
    TimelineContent content;
    const std::string query = trimmedQuery(state.query);
    const std::string folded = foldedForSearch(query);
    // Searching and counting everything need the facts of every record; a single day is
    // counted directly, so a window opened on today never waits for the worker.
    const SearchFacts* facts = needsSearchFacts(state) || index_.isReady() ? index_.facts().get() : nullptr;

    // The days shown: every day, or the selected one (none when it has no records).
    size_t first = 0;
    size_t last = keys_.days.size();
    if (state.day) {
        first = static_cast<size_t>(std::lower_bound(keys_.days.begin(), keys_.days.end(), *state.day) -
                                    keys_.days.begin());
        last = first < keys_.days.size() && keys_.days[first] == *state.day ? first + 1 : first;
    }
    content.applications = !state.day ? appsByName_ : first != last ? applicationsOf(positionsOfDay_[first])
                                                                     : std::vector<AppIdentity>{};

    std::optional<uint32_t> appFilter;  // past the last application when no record has it
    if (!state.appID.empty()) appFilter = keys_.applicationIndex(state.appID);
    const auto keeps = [&](size_t position) {
        if (appFilter && keys_.appOf[position] != *appFilter) return false;
        if (folded.empty()) return true;
        return facts->matches(position, folded);
    };

    std::vector<char> visibleApps(keys_.applications.size(), 0);
    const auto addGroup = [&](const std::string& day, auto&& positions) {
        TimelineGroup group{day, {}};
        for (size_t position : positions) {
            if (!keeps(position)) continue;
            group.records.push_back(position);
            visibleApps[keys_.appOf[position]] = 1;
            content.characters += facts ? facts->characters(position) : quickCharacterCount(records_[position].text());
        }
        content.recordCount += group.records.size();
        if (!group.records.empty()) content.groups.push_back(std::move(group));
    };

    // A query that only grew matches a subset of what it matched before: search just those.
    const bool narrowing = lastSearch_ && !folded.empty() && lastSearch_->day == state.day &&
                           lastSearch_->appID == state.appID &&
                           folded.find(lastSearch_->foldedQuery) != std::string::npos;
    if (narrowing) {
        const TimelineContent previous = std::move(lastSearch_->content);
        for (const TimelineGroup& group : previous.groups) addGroup(group.day, group.records);
    } else {
        // Newest day first, and the newest record of a day first.
        for (size_t day = last; day-- > first;) addGroup(keys_.days[day], std::views::reverse(positionsOfDay_[day]));
    }
    content.applicationCount = static_cast<size_t>(std::count(visibleApps.begin(), visibleApps.end(), 1));

    if (folded.empty()) {
        lastSearch_.reset();
    } else {
        lastSearch_ = LastSearch{state.day, state.appID, folded, content};
    }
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
