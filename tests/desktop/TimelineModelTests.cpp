// The lists of the records window follow a new record list by telling their views only what
// changed: the rows being read, the keyboard's row and the other rows' layouts stay.
#include <gtest/gtest.h>

#include <QPersistentModelIndex>
#include <QSignalSpy>

#include <map>

#include "DesktopTestSupport.h"
#include "Kelvora/Views/DayList.h"
#include "Kelvora/Views/TimelineModel.h"

namespace brantle {
namespace {

// Each call makes a new record with its own random id, so two calls with the same text give two
// different records. The tests make each record once and share its pointer between the lists, so
// that a row that stays is the same object before and after.
RecordList::Item recordNamed(const std::string& text) {
    return std::make_shared<const InputRecord>(InputRecord::make(Uuid::random(), 1.0, std::nullopt, "2024-05-01", "UTC",
                                                                 {"App", "x.app"}, {{text, TextOrigin::input}}, true));
}

// A list and what the timeline shows of it: rows are written as "#day" for a header, else
// the name of a record.
struct Shown {
    RecordList records;
    // Groups hold positions in `records`, not pointers, so the two must be handed to the model as
    // a pair.
    TimelineContent content;
    bool withHeaders = false;
};

// For {"#2024-05-01", "a", "b"} the group first gets positions 0 and 1, which become 1 and 2 once
// the hidden record takes place 0; the list then holds three items while recordCount stays 2.
// Without rows there is no group, and the list holds the hidden record alone.
Shown shown(const std::map<std::string, RecordList::Item>& named, const std::vector<std::string>& rows) {
    Shown result;
    RecordList::Items items;
    for (const std::string& row : rows) {
        // One header is enough to turn headers on for the whole list. A row must not be an empty
        // string, as front() needs a character.
        if (row.front() == '#') {
            result.withHeaders = true;
            result.content.groups.push_back({row.substr(1), {}});
            continue;
        }
        // Records with no header above them still need a group to go into.
        if (result.content.groups.empty()) result.content.groups.push_back({"2024-05-01", {}});
        result.content.groups.back().records.push_back(items.size());
        // at() throws for a name missing from the map, where operator[] would put a null record
        // into the list.
        items.push_back(named.at(row));
    }
    // Counted before the hidden record goes in, so this is the number of records shown, not the
    // length of the list.
    result.content.recordCount = items.size();
    // A record the timeline does not show comes first, so that positions differ between lists.
    items.insert(items.begin(), recordNamed("hidden"));
    for (TimelineGroup& group : result.content.groups) {
        for (size_t& position : group.records) ++position;
    }
    result.records = RecordList(std::move(items));
    return result;
}

// Writes the model's rows in the notation that shown() reads, so the two compare directly. A
// record outside `names`, such as the hidden one, makes at() throw and fails the test.
std::vector<std::string> rowsOf(const TimelineModel& model, const std::map<const InputRecord*, std::string>& names) {
    std::vector<std::string> rows;
    for (int row = 0; row < model.rowCount(); ++row) {
        if (const auto day = model.headerAt(row)) {
            rows.push_back("#" + *day);
        } else {
            rows.push_back(names.at(model.recordAt(row)));
        }
    }
    return rows;
}

TEST(TimelineModel, TellsViewsOnlyTheRowsThatChanged) {
    std::map<std::string, RecordList::Item> named;
    for (const char* name : {"a", "b", "b2", "c", "d", "e", "new"}) named[name] = recordNamed(name);
    // Looked up by address, which works because `named` keeps the records alive for the whole
    // test.
    std::map<const InputRecord*, std::string> names;
    for (const auto& [name, item] : named) names[item.get()] = name;

    struct Case {
        const char* what;
        std::vector<std::string> before;
        std::vector<std::string> after;
        // For "inserted" the two rows below count in the new list, for "removed" in the old one.
        // They are not read for "reset" and "".
        const char* signal;  // "changed", "inserted", "removed", "reset" or "" for none
        int first;
        int last;
        // The records setContent must return, in order. A reset returns none, although its old
        // records are all gone.
        std::vector<std::string> forgotten;
    };
    const std::vector<Case> cases = {
        {"a record edited", {"a", "b", "c"}, {"a", "b2", "c"}, "changed", 1, 1, {"b"}},
        {"a record added on top", {"a", "b", "c"}, {"new", "a", "b", "c"}, "inserted", 0, 0, {}},
        {"a record added last", {"a", "b"}, {"a", "b", "new"}, "inserted", 2, 2, {}},
        {"a record deleted", {"a", "b", "c"}, {"a", "c"}, "removed", 1, 1, {"b"}},
        {"the same rows from a new list", {"a", "b", "c"}, {"a", "b", "c"}, "", 0, 0, {}},
        {"a new day above the others", {"#2024-05-01", "a", "b"}, {"#2024-05-02", "new", "#2024-05-01", "a", "b"},
         "inserted", 0, 1, {}},
        {"the last record of a day deleted", {"#2024-05-02", "a", "#2024-05-01", "b"}, {"#2024-05-01", "b"},
         "removed", 0, 1, {"a"}},
        {"other records altogether", {"a", "b", "c"}, {"d", "e"}, "reset", 0, 0, {}},
        {"from nothing", {}, {"a", "b"}, "inserted", 0, 1, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TimelineModel model;
        const Shown before = shown(named, c.before);
        model.setContent(before.records, before.content, before.withHeaders);
        // The spies start after the first setContent, or the signals of that first filling would
        // be counted too.
        QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
        QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
        QSignalSpy removed(&model, &QAbstractItemModel::rowsRemoved);
        QSignalSpy reset(&model, &QAbstractItemModel::modelReset);

        const Shown after = shown(named, c.after);
        const std::vector<const InputRecord*> forgotten = model.setContent(after.records, after.content, after.withHeaders);

        EXPECT_EQ(rowsOf(model, names), c.after);
        const std::string signal = c.signal;
        // All four counts are checked in each case, so an edit told as a removal plus an insertion
        // fails.
        EXPECT_EQ(changed.count(), signal == "changed" ? 1 : 0);
        EXPECT_EQ(inserted.count(), signal == "inserted" ? 1 : 0);
        EXPECT_EQ(removed.count(), signal == "removed" ? 1 : 0);
        EXPECT_EQ(reset.count(), signal == "reset" ? 1 : 0);
        // Null for "reset" and "", which have no row range to compare.
        QSignalSpy* told = signal == "changed" ? &changed : signal == "inserted" ? &inserted : signal == "removed" ? &removed : nullptr;
        if (told && told->count() == 1) {
            const QList<QVariant> arguments = told->takeFirst();
            // dataChanged carries two model indexes; rowsInserted and rowsRemoved carry the parent
            // first, then two plain row numbers.
            if (told == &changed) {
                EXPECT_EQ(arguments.at(0).toModelIndex().row(), c.first);
                EXPECT_EQ(arguments.at(1).toModelIndex().row(), c.last);
            } else {
                EXPECT_EQ(arguments.at(1).toInt(), c.first);
                EXPECT_EQ(arguments.at(2).toInt(), c.last);
            }
        }
        std::vector<std::string> forgottenNames;
        for (const InputRecord* record : forgotten) forgottenNames.push_back(names.at(record));
        EXPECT_EQ(forgottenNames, c.forgotten);
    }
}

// The row with the keyboard stays on its record when one is added above it.
TEST(TimelineModel, APersistentRowFollowsItsRecord) {
    std::map<std::string, RecordList::Item> named;
    for (const char* name : {"a", "b", "new"}) named[name] = recordNamed(name);
    TimelineModel model;
    const Shown before = shown(named, {"a", "b"});
    model.setContent(before.records, before.content, false);
    // Qt moves a persistent index along when an insertion above it is announced, here from row 1
    // to row 2, but makes it invalid on a reset.
    const QPersistentModelIndex reading = model.index(1);
    const Shown after = shown(named, {"new", "a", "b"});
    model.setContent(after.records, after.content, false);
    ASSERT_TRUE(reading.isValid());
    EXPECT_EQ(reading.row(), 2);
    EXPECT_EQ(model.recordAt(reading.row()), named.at("b").get());
}

// New counts of the same days change only their rows; a drawn row whose title changes (a new
// "今天" after midnight) changes too, and a reset comes only with other days.
TEST(DayListModel, NewCountsAndTitlesChangeOnlyTheirRows) {
    DayListModel model;
    // The returned function owns a copy of `today`, so it stays usable after this call ends.
    const auto titles = [](std::string today) {
        return [today](const std::string& key) { return QString::fromStdString(key == today ? "今天" : key); };
    };
    model.setDays({{"2024-05-02", 3}, {"2024-05-01", 2}, {"2024-04-30", 5}}, titles("2024-05-02"), std::nullopt);
    EXPECT_EQ(model.title(0), QStringLiteral("今天"));  // drawn
    (void)model.title(1);
    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
    QSignalSpy reset(&model, &QAbstractItemModel::modelReset);

    // Counts take no part in this comparison: row 0 goes from 3 to 4 and the days are still the
    // same.
    ASSERT_TRUE(model.sameDays({{"2024-05-02", 4}, {"2024-05-01", 2}, {"2024-04-30", 5}}, std::nullopt));
    model.updateDays({{"2024-05-02", 4}, {"2024-05-01", 2}, {"2024-04-30", 5}}, titles("2024-05-02"));
    ASSERT_EQ(changed.count(), 1);
    // takeFirst also empties the spy, so the next step counts from zero again.
    EXPECT_EQ(changed.takeFirst().at(0).toModelIndex().row(), 0);
    EXPECT_EQ(model.day(0).count, 4u);

    // The next day: row 0 is no longer today; row 2 was never drawn, so it is not compared.
    model.updateDays({{"2024-05-02", 4}, {"2024-05-01", 2}, {"2024-04-30", 5}}, titles("2024-05-03"));
    // The counts are those of the last update, so only titles can differ. Row 1 was drawn too, but
    // its title stays "2024-05-01".
    ASSERT_EQ(changed.count(), 1);
    EXPECT_EQ(changed.takeFirst().at(0).toModelIndex().row(), 0);
    EXPECT_EQ(model.title(0), QStringLiteral("2024-05-02"));
    EXPECT_EQ(reset.count(), 0);

    EXPECT_FALSE(model.sameDays({{"2024-05-03", 1}, {"2024-05-02", 4}, {"2024-05-01", 2}, {"2024-04-30", 5}},
                                std::nullopt));
    // The three days are the same, but the last argument is not the nullopt given to setDays, and
    // that alone is enough for false.
    EXPECT_FALSE(model.sameDays({{"2024-05-02", 4}, {"2024-05-01", 2}, {"2024-04-30", 5}}, std::string("2024-05-01")));
}

}  // namespace
}  // namespace brantle
