#pragma once

#include <optional>
#include <string>
#include <unordered_set>
#include <vector>

#include "Core/RecordList.h"
#include "Kelvora/Views/RecordKeys.h"
#include "Kelvora/Views/RecordSearchIndex.h"

namespace brantle {

// The export sheet's days, first and last inclusive, as day keys.
struct ExportRange {
    std::string start;
    std::string end;
    friend bool operator==(const ExportRange&, const ExportRange&) = default;
};

// The range the sheet opens with: the browser's day when one is chosen, otherwise the
// earliest to the latest day that has a record. A day that is missing or not a date gives
// today.
ExportRange initialExportRange(const RecordList& records, const std::optional<std::string>& day, Instant now,
                               const std::string& timeZoneID);

// Moving one end past the other drags the other along, so the range is never inverted.
void moveRangeStart(ExportRange& range, std::string start);
void moveRangeEnd(ExportRange& range, std::string end);

// What a row shows before it is expanded: the first 100 characters, and of those at most
// three lines. `shortened` when that is not the whole text.
struct ExportPreview {
    std::string text;
    bool shortened = false;
};
ExportPreview exportPreview(const std::string& text);

// Which records of a fixed list are filtered in and which of those stay ticked. Unticked
// records stay unticked while filters hide them.
class ExportSelection {
public:
    // `facts` parallel to `records`, as the records window already has them; worked out here
    // when not given.
    ExportSelection(RecordList records, RecordSearchIndex::Facts facts, ExportRange range, std::string appID,
                    std::string query);

    const RecordList& records() const { return records_; }
    const ExportRange& range() const { return range_; }
    const std::string& appID() const { return appID_; }
    const std::string& query() const { return query_; }

    // Each answers whether anything changed.
    bool setStart(std::string start);
    bool setEnd(std::string end);
    bool setAppID(std::string appID);
    bool setQuery(std::string query);
    bool setChecked(const Uuid& id, bool checked);
    // Unticks every listed record when all are ticked, otherwise ticks them all; records
    // outside the filter keep their ticks.
    bool toggleAll();

    // Positions in `records()` of the listed records, in the list's order.
    const std::vector<size_t>& filtered() const { return filtered_; }
    bool isChecked(const Uuid& id) const { return !excluded_.contains(id); }
    size_t selectedCount() const { return selectedCount_; }
    size_t selectedCharacters() const { return selectedCharacters_; }
    // All listed records ticked (also when none is listed).
    bool allSelected() const { return selectedCount_ == filtered_.size(); }
    std::vector<InputRecord> selectedRecords() const;
    // One entry per application of all records, first occurrence winning, by name.
    const std::vector<AppIdentity>& applications() const { return applications_; }

private:
    void refilter();
    bool matchesQuery(size_t position) const;
    void recount();

    RecordList records_;
    RecordKeys keys_;
    RecordSearchIndex::Facts facts_;
    ExportRange range_;
    std::string appID_;
    std::string query_;
    std::string foldedQuery_;
    std::unordered_set<Uuid> excluded_;
    std::vector<size_t> filtered_;
    size_t selectedCount_ = 0;
    size_t selectedCharacters_ = 0;
    std::vector<AppIdentity> applications_;
};

}  // namespace brantle
