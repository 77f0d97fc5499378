// The records window's derived values against a plain reference: every state is worked out
// again from the whole list with InputRecord::matches, so the day buckets, application
// indices and the narrowing of a growing query must never change what is shown.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <random>
#include <set>

#include "Core/RecordStatistics.h"
#include "DesktopTestSupport.h"
#include "Kelvora/Views/RecordsBrowser.h"
#include "Platform/Controller/ExclusionList.h"

namespace brantle {
namespace {

struct Expected {
    std::vector<std::string> applications;  // bundle identifiers, in the order shown
    std::vector<std::pair<std::string, std::vector<Uuid>>> groups;
    size_t characters = 0;
    size_t applicationCount = 0;
};

Expected reference(const std::vector<InputRecord>& records, const BrowserState& state) {
    Expected expected;
    std::vector<AppIdentity> applications;
    for (const InputRecord& record : records) {
        if (state.day && record.day != *state.day) continue;
        const bool known = std::any_of(
            applications.begin(), applications.end(),
            [&](const AppIdentity& app) { return app.bundleID == record.app.bundleID; });
        if (!known) applications.push_back(record.app);
    }
    sortByName(applications);
    for (const AppIdentity& app : applications)
        expected.applications.push_back(app.bundleID + "/" + app.name);

    std::map<std::string, std::vector<Uuid>, std::greater<>> byDay;
    std::set<std::string> visibleApps;
    const std::string query = trimmedQuery(state.query);
    for (auto record = records.rbegin(); record != records.rend(); ++record) {
        if (state.day && record->day != *state.day) continue;
        if (!record->matches(state.appID, query)) continue;
        byDay[record->day].push_back(record->id);
        visibleApps.insert(record->app.bundleID);
        expected.characters += characterCount(*record);
    }
    expected.groups.assign(byDay.begin(), byDay.end());
    expected.applicationCount = visibleApps.size();
    return expected;
}

Expected shown(RecordsBrowser& browser, const BrowserState& state) {
    const TimelineContent content = browser.timeline(state);
    Expected actual;
    for (const AppIdentity& app : content.applications)
        actual.applications.push_back(app.bundleID + "/" + app.name);
    size_t count = 0;
    for (const TimelineGroup& group : content.groups) {
        std::vector<Uuid> ids;
        for (size_t position : group.records) ids.push_back(browser.records()[position].id);
        count += ids.size();
        actual.groups.emplace_back(group.day, std::move(ids));
    }
    EXPECT_EQ(content.recordCount, count);
    actual.characters = content.characters;
    actual.applicationCount = content.applicationCount;
    return actual;
}

void expectSame(const Expected& actual, const Expected& expected, const std::string& step) {
    EXPECT_EQ(actual.applications, expected.applications) << step;
    EXPECT_EQ(actual.groups, expected.groups) << step;
    EXPECT_EQ(actual.characters, expected.characters) << step;
    EXPECT_EQ(actual.applicationCount, expected.applicationCount) << step;
}

class RandomJournal {
  public:
    explicit RandomJournal(unsigned seed) : random_(seed) {}

    InputRecord record() {
        static const char* const words[] = {"café", "CAFE", "Straße",  "照片",     "照相",
                                            " ",    "ab",   "b\u0301", "👍🏽", "\n"};
        static const char* const days[] = {"2024-04-28", "2024-04-29", "2024-05-01", "2023-12-31"};
        static const AppIdentity apps[] = {{"Notes", "org.notes"},
                                           {"Mail", "org.mail"},
                                           {"Café Chat", "org.chat"},
                                           {"Notes (renamed)", "org.notes"}};
        std::string text;
        for (size_t n = pick(6) + 1; n > 0; --n) text += words[pick(std::size(words))];
        InputRecord record = InputRecord::make(Uuid::random(), testing::kDesktopStart, std::nullopt,
                                               std::nullopt, "UTC", apps[pick(std::size(apps))],
                                               {TextRun{text, TextOrigin::input}}, true);
        record.day = days[pick(std::size(days))];
        return record;
    }
    size_t pick(size_t bound) {
        return std::uniform_int_distribution<size_t>(0, bound - 1)(random_);
    }

  private:
    std::mt19937 random_;
};

TEST(RecordsBrowser, TimelineAgreesWithAPlainFilterThroughTypingNavigationAndNewLists) {
    const char* const queries[] = {"café au", "照片", " CAFE ", "straSSe", "b", "Notes", "👍", "zz"};
    const std::optional<std::string> days[] = {std::nullopt, "2024-05-01", "2024-04-28",
                                               "2020-01-01"};
    const char* const apps[] = {"", "org.notes", "org.chat", "org.gone"};
    for (unsigned seed = 1; seed <= 20; ++seed) {
        RandomJournal journal(seed);
        std::vector<InputRecord> records;
        for (size_t n = journal.pick(60); n > 0; --n) records.push_back(journal.record());
        RecordsBrowser browser;
        browser.setRecords(RecordList(records));
        BrowserState state = BrowserState::openingOn("2024-05-01");
        for (int step = 0; step < 60; ++step) {
            switch (journal.pick(5)) {
                case 0: {  // types a query one byte at a time: each step narrows the last
                    const std::string query = queries[journal.pick(std::size(queries))];
                    for (size_t length = 1; length <= query.size(); ++length) {
                        editQuery(state, query.substr(0, length));
                        expectSame(shown(browser, state), reference(records, state),
                                   "seed " + std::to_string(seed) + " typing " + state.query);
                    }
                    break;
                }
                case 1:  // erases the last character, or all of it
                    editQuery(state, journal.pick(2)
                                         ? std::string()
                                         : state.query.substr(0, state.query.size() / 2));
                    break;
                case 2:
                    state.day = days[journal.pick(std::size(days))];
                    break;
                case 3:
                    state.appID = apps[journal.pick(std::size(apps))];
                    break;
                case 4:  // a record saved while the window is open
                    records.push_back(journal.record());
                    if (!records.empty() && journal.pick(3) == 0) records.erase(records.begin());
                    browser.setRecords(RecordList(records));
                    break;
            }
            expectSame(shown(browser, state), reference(records, state),
                       "seed " + std::to_string(seed));
        }
    }
}

TEST(RecordsBrowser, DayListHasEveryDayAndTodayNewestFirst) {
    RandomJournal journal(3);
    std::vector<InputRecord> records;
    for (int n = 0; n < 40; ++n) records.push_back(journal.record());
    RecordsBrowser browser;
    browser.setRecords(RecordList(records));
    for (const std::string today : {"2024-05-01", "2024-05-02", "2024-04-30", "2023-01-01"}) {
        std::map<std::string, size_t, std::greater<>> counts{{today, 0}};
        for (const InputRecord& record : records) ++counts[record.day];
        std::vector<std::pair<std::string, size_t>> expected(counts.begin(), counts.end());
        std::vector<std::pair<std::string, size_t>> actual;
        for (const DayEntry& entry : browser.dayList(today))
            actual.emplace_back(entry.key, entry.count);
        EXPECT_EQ(actual, expected) << today;
    }
}

// Lists the way the store hands them over: records not saved again are the same objects,
// a day read again brings equal records as new objects. Each list is followed from the last
// and must show what a browser given the list afresh shows, with the same keys and facts.
TEST(RecordsBrowser, FollowsEachSavedListAsIfGivenAfresh) {
    const char* const queries[] = {"", "café", "照", "CAFE", "b", "notes", "zz"};
    const std::optional<std::string> days[] = {std::nullopt, "2024-05-01", "2024-04-28", "2024-05-02"};
    const char* const apps[] = {"", "org.notes", "org.chat"};
    const auto sameKeys = [](const RecordKeys& a, const RecordKeys& b, const std::string& step) {
        EXPECT_EQ(a.days, b.days) << step;
        EXPECT_EQ(a.dayOf, b.dayOf) << step;
        EXPECT_EQ(a.appOf, b.appOf) << step;
        ASSERT_EQ(a.applications.size(), b.applications.size()) << step;
        for (size_t i = 0; i < a.applications.size(); ++i) {
            EXPECT_EQ(a.applications[i].bundleID, b.applications[i].bundleID) << step;
            EXPECT_EQ(a.applications[i].name, b.applications[i].name) << step;
        }
    };
    for (unsigned seed = 1; seed <= 12; ++seed) {
        RandomJournal journal(seed);
        RecordList::Items items;
        for (size_t n = 20 + journal.pick(40); n > 0; --n) {
            items.push_back(std::make_shared<const InputRecord>(journal.record()));
        }
        RecordsBrowser browser;
        RecordList list(items);
        browser.setRecords(list);
        RecordKeys keys(list);
        auto facts = SearchFacts::of(list);
        for (int step = 0; step < 40; ++step) {
            const size_t at = items.empty() ? 0 : journal.pick(items.size());
            switch (journal.pick(6)) {
                case 0:  // a new record at the end, maybe of a new day or application
                    items.push_back(std::make_shared<const InputRecord>(journal.record()));
                    break;
                case 1:  // the record being typed grows
                    if (!items.empty()) {
                        InputRecord grown = *items[at];
                        grown.runs.push_back(TextRun{"CAFÉ 照", TextOrigin::input});
                        items[at] = std::make_shared<const InputRecord>(std::move(grown));
                    }
                    break;
                case 2:  // records deleted
                    for (size_t n = journal.pick(3) + 1; n > 0 && !items.empty(); --n) {
                        items.erase(items.begin() + static_cast<std::ptrdiff_t>(journal.pick(items.size())));
                    }
                    break;
                case 3:  // a record inserted among older ones
                    items.insert(items.begin() + static_cast<std::ptrdiff_t>(at),
                                 std::make_shared<const InputRecord>(journal.record()));
                    break;
                case 4:  // a stretch read again: equal records as new objects, one of them changed
                    for (size_t i = at; i < std::min(items.size(), at + 8); ++i) {
                        InputRecord copy = *items[i];
                        if (i == at && journal.pick(2)) copy.app = AppIdentity{"Mail (new)", "org.mail"};
                        items[i] = std::make_shared<const InputRecord>(std::move(copy));
                    }
                    break;
                case 5:  // the same list again
                    break;
            }
            const RecordList next(items);
            const std::string where = "seed " + std::to_string(seed) + " step " + std::to_string(step);
            keys.update(list, next);
            sameKeys(keys, RecordKeys(next), where);
            facts = SearchFacts::following(*facts, next);
            const auto fresh = SearchFacts::of(next);
            ASSERT_EQ(facts->size(), next.size()) << where;
            for (size_t position = 0; position < next.size(); ++position) {
                EXPECT_EQ(facts->characters(position), fresh->characters(position)) << where;
                for (const char* query : {"cafe", "照", "mail", "b"}) {
                    EXPECT_EQ(facts->matches(position, query), fresh->matches(position, query)) << where << query;
                }
            }
            list = next;
            browser.setRecords(list);
            const std::vector<InputRecord> records(list.begin(), list.end());
            for (int look = 0; look < 4; ++look) {
                BrowserState state = BrowserState::openingOn("2024-05-01");
                state.day = days[journal.pick(std::size(days))];
                state.appID = apps[journal.pick(std::size(apps))];
                state.query = queries[journal.pick(std::size(queries))];
                expectSame(shown(browser, state), reference(records, state), where);
            }
        }
    }
}

// A day the store read again comes as equal records in new objects. The browser takes that list
// as it is, so the saves after it, which share those objects, differ from its list by one record
// each, rather than by the whole day every time.
TEST(RecordsBrowser, TakesADayReadAgainAsGivenSoLaterSavesShareItsRecords) {
    RandomJournal journal(5);
    RecordList::Items items;
    for (int n = 0; n < 30; ++n) items.push_back(std::make_shared<const InputRecord>(journal.record()));
    RecordsBrowser browser;
    browser.setRecords(RecordList(items));

    for (size_t i = 10; i < 20; ++i) items[i] = std::make_shared<const InputRecord>(*items[i]);
    const RecordList readAgain(items);
    browser.setRecords(readAgain);
    EXPECT_EQ(browser.records().identity(), readAgain.identity());

    InputRecord typed = *items[15];
    typed.runs.push_back(TextRun{"more", TextOrigin::input});
    items[15] = std::make_shared<const InputRecord>(std::move(typed));
    const RecordList saved(items);
    const SharedEnds before = sharedEnds(browser.records(), saved);
    EXPECT_EQ(before.prefix + before.suffix, items.size() - 1);
    browser.setRecords(saved);
    EXPECT_EQ(browser.records().identity(), saved.identity());
}

}  // namespace
}  // namespace brantle
