#include "Kelvora/Views/ExportSelection.h"

#include <algorithm>

#include "Core/GraphemeCursor.h"
#include "Core/TextSearch.h"
#include "Core/TimeZones.h"
#include "Core/UnicodeText.h"
#include "Kelvora/Views/JournalDate.h"
#include "Platform/Controller/ExclusionList.h"

namespace brantle {

namespace {

constexpr size_t kPreviewCharacters = 100;
constexpr size_t kPreviewLines = 3;

// A key as the date picker sees it: a valid date stays, anything else becomes today.
std::string pickerKey(const std::optional<std::string>& key, Instant now, const std::string& timeZoneID) {
    if (key) {
        if (auto start = JournalDate::parse(*key, timeZoneID)) return dayKey(*start, timeZoneID);
    }
    return dayKey(now, timeZoneID);
}


}  // namespace

ExportRange initialExportRange(const RecordList& records, const std::optional<std::string>& day, Instant now,
                               const std::string& timeZoneID) {
    if (day) {
        const std::string key = pickerKey(day, now, timeZoneID);
        return ExportRange{key, key};
    }
    std::optional<std::string> earliest;
    std::optional<std::string> latest;
    for (const InputRecord& record : records) {
        if (!earliest || record.day < *earliest) earliest = record.day;
        if (!latest || record.day > *latest) latest = record.day;
    }
    return ExportRange{pickerKey(earliest, now, timeZoneID), pickerKey(latest, now, timeZoneID)};
}

void moveRangeStart(ExportRange& range, std::string start) {
    range.start = std::move(start);
    if (range.start > range.end) range.end = range.start;
}

void moveRangeEnd(ExportRange& range, std::string end) {
    range.end = std::move(end);
    if (range.end < range.start) range.start = range.end;
}

ExportPreview exportPreview(const std::string& text) {
    const std::u16string utf16 = toUTF16(text);
    const std::vector<size_t> boundaries = GraphemeCursor(utf16).allBoundaries();
    const size_t clusters = boundaries.size() - 1;
    std::u16string head = clusters > kPreviewCharacters ? utf16.substr(0, boundaries[kPreviewCharacters]) : utf16;
    size_t lineEnd = 0;
    for (size_t line = 0; line < kPreviewLines && lineEnd != std::u16string::npos; ++line) {
        lineEnd = head.find(u'\n', line == 0 ? 0 : lineEnd + 1);
    }
    if (lineEnd != std::u16string::npos) head.resize(lineEnd);
    ExportPreview preview;
    preview.shortened = head.size() != utf16.size();
    preview.text = preview.shortened ? toUTF8(head) : text;
    return preview;
}

ExportSelection::ExportSelection(RecordList records, RecordSearchIndex::Facts facts, ExportRange range,
                                 std::string appID, std::string query)
    : records_(std::move(records)),
      keys_(records_),
      facts_(std::move(facts)),
      range_(std::move(range)),
      appID_(std::move(appID)),
      query_(std::move(query)),
      foldedQuery_(foldedForSearch(query_)) {
    if (!facts_ || facts_->size() != records_.size()) facts_ = SearchFacts::of(records_);
    applications_ = keys_.applications;
    sortByName(applications_);
    refilter();
}

bool ExportSelection::setStart(std::string start) {
    const ExportRange before = range_;
    moveRangeStart(range_, std::move(start));
    if (range_ == before) return false;
    refilter();
    return true;
}

bool ExportSelection::setEnd(std::string end) {
    const ExportRange before = range_;
    moveRangeEnd(range_, std::move(end));
    if (range_ == before) return false;
    refilter();
    return true;
}

bool ExportSelection::setAppID(std::string appID) {
    if (appID == appID_) return false;
    appID_ = std::move(appID);
    refilter();
    return true;
}

bool ExportSelection::setQuery(std::string query) {
    if (query == query_) return false;
    query_ = std::move(query);
    std::string folded = foldedForSearch(query_);
    // A query that only grows can only narrow the list: look at the listed records alone.
    const bool narrowing = !foldedQuery_.empty() && folded.find(foldedQuery_) != std::string::npos;
    foldedQuery_ = std::move(folded);
    if (narrowing) {
        std::erase_if(filtered_, [this](size_t position) { return !matchesQuery(position); });
        recount();
    } else {
        refilter();
    }
    return true;
}

bool ExportSelection::setChecked(const Uuid& id, bool checked) {
    const bool changed = checked ? excluded_.erase(id) > 0 : excluded_.insert(id).second;
    if (changed) recount();
    return changed;
}

bool ExportSelection::toggleAll() {
    if (filtered_.empty()) return false;
    const bool untick = allSelected();
    for (size_t position : filtered_) {
        if (untick) {
            excluded_.insert(records_[position].id);
        } else {
            excluded_.erase(records_[position].id);
        }
    }
    recount();
    return true;
}

std::vector<InputRecord> ExportSelection::selectedRecords() const {
    std::vector<InputRecord> out;
    out.reserve(selectedCount_);
    for (size_t position : filtered_) {
        if (isChecked(records_[position].id)) out.push_back(records_[position]);
    }
    return out;
}

void ExportSelection::refilter() {
    filtered_.clear();
    const std::vector<std::string>& days = keys_.days;
    const auto first = static_cast<uint32_t>(std::lower_bound(days.begin(), days.end(), range_.start) - days.begin());
    const auto last = static_cast<uint32_t>(std::upper_bound(days.begin(), days.end(), range_.end) - days.begin());
    const uint32_t app = keys_.applicationIndex(appID_);
    for (size_t position = 0; position < records_.size(); ++position) {
        if (keys_.dayOf[position] < first || keys_.dayOf[position] >= last) continue;
        if (!appID_.empty() && keys_.appOf[position] != app) continue;
        if (matchesQuery(position)) filtered_.push_back(position);
    }
    recount();
}

bool ExportSelection::matchesQuery(size_t position) const {
    return foldedQuery_.empty() || facts_->matches(position, foldedQuery_);
}

void ExportSelection::recount() {
    selectedCount_ = 0;
    selectedCharacters_ = 0;
    for (size_t position : filtered_) {
        if (!excluded_.empty() && !isChecked(records_[position].id)) continue;
        selectedCount_ += 1;
        selectedCharacters_ += facts_->characters(position);
    }
}

}  // namespace brantle
