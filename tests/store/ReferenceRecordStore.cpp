#include "ReferenceRecordStore.h"

#include <algorithm>
#include <map>
#include <set>
#include <unordered_map>
#include <unordered_set>

#include "Core/RecordExport.h"
#include "Core/UnicodeText.h"
#include "Platform/Store/DailyFiles.h"

namespace brantle::testing {

namespace fs = std::filesystem;

namespace {

constexpr const char* kDuplicateIdentifier =
    "每日 Markdown 中出现重复的记录 ID，请保留原文件并修复后重试。";
constexpr const char* kMalformedDay = "记录日期必须是 YYYY-MM-DD。";

// Equal start times are ordered by identifier, so the same records always give the same file.
bool startsEarlier(const RecordList::Item& a, const RecordList::Item& b) {
    if (a->startedAt != b->startedAt) return a->startedAt < b->startedAt;
    return a->id < b->id;
}

void sortByStart(RecordList::Items& items) { std::stable_sort(items.begin(), items.end(), startsEarlier); }

// Merges two sorted stretches [begin, middle) and [middle, end) as a stable sort of the whole
// would order them, in linear time.
void mergeByStart(RecordList::Items& items, std::ptrdiff_t middle) {
    std::inplace_merge(items.begin(), items.begin() + middle, items.end(), startsEarlier);
}

RecordList::Items shared(std::vector<InputRecord> records) {
    RecordList::Items items;
    items.reserve(records.size());
    for (InputRecord& record : records) items.push_back(std::make_shared<const InputRecord>(std::move(record)));
    return items;
}

// Text from other programs may carry bytes that are not UTF-8; written as they are, they would
// make the whole day unreadable.
InputRecord withWellFormedText(const InputRecord& record) {
    InputRecord repaired = record;
    repaired.app.name = wellFormedUTF8(record.app.name);
    repaired.app.bundleID = wellFormedUTF8(record.app.bundleID);
    repaired.timeZoneID = wellFormedUTF8(record.timeZoneID);
    for (TextRun& run : repaired.runs) run.text = wellFormedUTF8(run.text);
    return repaired;
}

}  // namespace

ReferenceRecordStore::ReferenceRecordStore(fs::path dataDirectory) : dailyDirectory_(std::move(dataDirectory) / "Daily") {}

Expected<Done, StoreError> ReferenceRecordStore::reload() {
    auto scan = RecordStore::scanDailyFolder(dailyDirectory_);
    if (!scan) return Unexpected{scan.error()};
    records_ = std::move(scan->records);
    unreadableFiles_.clear();
    for (const UnreadableFile& file : scan->unreadable) unreadableFiles_.push_back(file.name);
    return Done{};
}

Expected<Done, StoreError> ReferenceRecordStore::apply(const std::vector<RecordMutation>& mutations) {
    // 1. The days the batch touches, including the old day of a record that moves.
    std::unordered_map<Uuid, const InputRecord*> stored;
    for (const InputRecord& record : records_) stored.emplace(record.id, &record);
    std::set<std::string> affectedDays;
    for (const RecordMutation& mutation : mutations) {
        if (mutation.isUpsert() && !isDayKeyShaped(mutation.record().day)) {
            return Unexpected{StoreError{kMalformedDay}};
        }
        if (mutation.isUpsert()) affectedDays.insert(mutation.record().day);
        if (auto found = stored.find(mutation.id()); found != stored.end()) {
            affectedDays.insert(found->second->day);
        }
    }
    if (affectedDays.empty()) return Done{};

    // 2. Unaffected days from memory, affected days read back from disk.
    RecordList::Items working;
    for (auto it = records_.begin(); it != records_.end(); ++it) {
        if (affectedDays.count(it->day) == 0) working.push_back(it.item());
    }
    std::map<std::string, std::string> previousTexts;
    for (const std::string& day : affectedDays) {
        const fs::path file = (dailyDirectory_ / (day + ".md"));
        // Only a day that is surely absent is written from the batch alone; anything there that
        // is not a readable file is never written over or through.
        auto kind = entryKind(file);
        if (!kind) return Unexpected{kind.error()};
        if (*kind == EntryKind::missing) continue;
        auto text = readUTF8File(file);
        if (!text) {
            return Unexpected{StoreError{RecordStore::unreadableFileMessage(file.filename().string(), text.error().message)}};
        }
        auto records = RecordStore::recordsOfDailyFile(*text, day);
        if (!records) {
            return Unexpected{StoreError{RecordStore::unreadableFileMessage(file.filename().string(), records.error().message)}};
        }
        // Both parts are in time order already; merging keeps the result of a stable sort.
        const auto middle = static_cast<std::ptrdiff_t>(working.size());
        for (auto& item : shared(std::move(records).value())) working.push_back(std::move(item));
        mergeByStart(working, middle);
        previousTexts.emplace(day, std::move(text).value());
    }

    // 3. One entry per identifier among the records involved.
    std::unordered_map<Uuid, RecordList::Item> index;
    for (const RecordList::Item& item : working) {
        if (!index.emplace(item->id, item).second) return Unexpected{StoreError{kDuplicateIdentifier}};
    }
    // 4. From here on memory mirrors what is on disk, day by day.
    RecordList::Items current = working;

    // 5. Later mutations win.
    for (const RecordMutation& mutation : mutations) {
        if (mutation.isDelete()) {
            index.erase(mutation.id());
        } else {
            index[mutation.id()] =
                std::make_shared<const InputRecord>(withWellFormedText(mutation.record()).redactingCredentials());
        }
    }
    // 6. Group by day.
    std::map<std::string, RecordList::Items> byDay;
    for (auto& [id, item] : index) {
        if (affectedDays.count(item->day) > 0) byDay[item->day].push_back(item);
    }

    // 7. Write each affected day; a failure stops at that day with earlier days done.
    Expected<Done, StoreError> outcome = Done{};
    for (const std::string& day : affectedDays) {
        RecordList::Items dayRecords = std::move(byDay[day]);
        sortByStart(dayRecords);
        const auto previous = previousTexts.find(day);
        if (!dayRecords.empty()) {
            std::vector<InputRecord> plain;
            plain.reserve(dayRecords.size());
            for (const auto& item : dayRecords) plain.push_back(*item);
            const std::string text = RecordExport::markdown(plain, "输入记录 · " + day);
            if (previous == previousTexts.end() || previous->second != text) {
                outcome = replaceFileAtomically((dailyDirectory_ / (day + ".md")), text);
            }
        } else if (previous != previousTexts.end()) {
            outcome = removeFile((dailyDirectory_ / (day + ".md")));
        }
        if (!outcome) break;
        std::erase_if(current, [&day](const RecordList::Item& item) { return item->day == day; });
        const auto middle = static_cast<std::ptrdiff_t>(current.size());
        current.insert(current.end(), dayRecords.begin(), dayRecords.end());
        mergeByStart(current, middle);
    }
    records_ = RecordList(std::move(current));
    return outcome;
}

}  // namespace brantle::testing
