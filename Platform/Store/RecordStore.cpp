#include "Platform/Store/RecordStore.h"

#include <algorithm>
#include <cstdlib>
#include <map>
#include <set>
#include <unordered_map>
#include <unordered_set>

#include "Core/CredentialRedaction.h"
#include "Core/RecordExport.h"
#include "Core/UnicodeText.h"
#include "Platform/Store/DailyFiles.h"
#include "Platform/Store/TailRewrite.h"

namespace brantle {

namespace fs = std::filesystem;

namespace {

constexpr const char* kDayMismatch = "记录日期与文件名不一致。";
constexpr const char* kDuplicateIdentifier =
    "每日 Markdown 中出现重复的记录 ID，请保留原文件并修复后重试。";
constexpr const char* kMalformedDay = "记录日期必须是 YYYY-MM-DD。";

// Equal start times are ordered by identifier, so the same records always give the same file.
bool startsBefore(const InputRecord& a, const InputRecord& b) {
    if (a.startedAt != b.startedAt) return a.startedAt < b.startedAt;
    return a.id < b.id;
}

bool startsEarlier(const RecordList::Item& a, const RecordList::Item& b) { return startsBefore(*a, *b); }

void sortByStart(RecordList::Items& items) { std::stable_sort(items.begin(), items.end(), startsEarlier); }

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

// Adds the identifiers of a file's records to `seen`; when one is there already (from an earlier
// file, or twice in this one), adds none and returns false. One lookup per record.
bool addIdentifiers(const std::vector<Uuid>& identifiers, std::unordered_set<Uuid>& seen) {
    for (size_t index = 0; index < identifiers.size(); ++index) {
        if (!seen.insert(identifiers[index]).second) {
            for (size_t added = 0; added < index; ++added) seen.erase(identifiers[added]);
            return false;
        }
    }
    return true;
}

}  // namespace

fs::path RecordStore::defaultDirectory() {
    const char* dataHome = std::getenv("XDG_DATA_HOME");
    if (dataHome != nullptr && dataHome[0] == '/') return fs::path(dataHome) / "Velloran";
    const char* home = std::getenv("HOME");
    return fs::path(home != nullptr ? home : "/") / ".local" / "share" / "Velloran";
}

RecordStore::RecordStore(fs::path dailyDirectory) : dailyDirectory_(std::move(dailyDirectory)) {}

Expected<RecordStore, StoreError> RecordStore::open(const fs::path& directory) {
    RecordStore store(directory / "Daily");
    if (auto made = makeDirectory(store.dailyDirectory_, fs::perms::owner_all); !made) {
        return Unexpected{made.error()};
    }
    // A save cut short leaves a full copy of its day behind; the day itself is intact.
    removeInterruptedSaves(store.dailyDirectory_);
    // A rewrite of a day's end cut short is completed from its journal.
    finishTailRewrites(store.dailyDirectory_);
    if (auto loaded = store.reload(); !loaded) return Unexpected{loaded.error()};
    return store;
}

std::string RecordStore::unreadableFileMessage(const std::string& fileName, const std::string& reason) {
    return "无法读取 " + fileName + "：" + reason + " 原文件未被修改。";
}

Expected<std::vector<InputRecord>, StoreError> RecordStore::recordsOfDailyFile(std::string_view text,
                                                                               std::string_view day) {
    auto parsed = RecordExport::records(text);
    if (!parsed) return Unexpected{StoreError{parsed.error().message}};
    std::vector<InputRecord> records = std::move(parsed).value();
    for (InputRecord& record : records) {
        if (record.day != day) return Unexpected{StoreError{kDayMismatch}};
        // Most records hold nothing to mask and are kept as read, without a copy.
        if (CredentialRedaction::mightNeedMasking(record)) record = record.redactingCredentials();
    }
    return records;
}

namespace {

Expected<std::vector<std::string>, StoreError> dailyFileNames(const fs::path& dailyDirectory) {
    auto names = listDirectory(dailyDirectory);
    if (!names) return Unexpected{names.error()};
    std::vector<std::string> dailyNames;
    for (const fs::path& name : *names) {
        if (isDailyFileName(name.string())) dailyNames.push_back(name.string());
    }
    std::sort(dailyNames.begin(), dailyNames.end());
    return dailyNames;
}

// Takes one file's reading into the scan, in name order: an identifier an earlier file holds
// makes the whole file unreadable.
class FolderScanner {
public:
    // Room for the identifiers of `files` days of a busy journal at once: growing a set of years
    // of identifiers step by step would insert each again several times, on the one thread that
    // takes the files in turn.
    FolderScanner(DailyFolderScan& scan, size_t files) : scan_(scan) { seen_.reserve(files * 256); }

    // The records to keep, or null when the file was left out.
    std::vector<InputRecord>* accept(const std::string& name, DailyFileReading& reading) {
        scan_.dailyFileCount += 1;
        if (!reading.records) {
            scan_.unreadable.push_back({name, reading.records.error().message});
            return nullptr;
        }
        if (!addIdentifiers(reading.identifiers, seen_)) {
            scan_.unreadable.push_back({name, kDuplicateIdentifier});
            return nullptr;
        }
        scan_.versions.emplace(name.substr(0, 10), reading.version);
        return &*reading.records;
    }

private:
    DailyFolderScan& scan_;
    std::unordered_set<Uuid> seen_;
};

}  // namespace

Expected<std::vector<InputRecord>, StoreError> RecordStore::readDailyFile(const fs::path& dailyDirectory,
                                                                          const std::string& name,
                                                                          std::string& buffer, FileVersion* version) {
    if (auto read = readUTF8File(dailyDirectory / name, buffer, version); !read) return Unexpected{read.error()};
    return recordsOfDailyFile(buffer, std::string_view(name).substr(0, 10));
}

Expected<DailyFolderScan, StoreError> RecordStore::scanDailyFolder(const fs::path& dailyDirectory) {
    RecordList::Items items;
    auto scan = scanDailyFolder(dailyDirectory, [&](std::vector<InputRecord>& records) {
        for (InputRecord& record : records) items.push_back(std::make_shared<const InputRecord>(std::move(record)));
    });
    if (!scan) return scan;
    sortByStart(items);
    scan->records = RecordList(std::move(items));
    return scan;
}

Expected<DailyFolderScan, StoreError> RecordStore::scanDailyFolder(
    const fs::path& dailyDirectory, const std::function<void(std::vector<InputRecord>& records)>& eachDay,
    const KeepRecord& keep) {
    auto names = dailyFileNames(dailyDirectory);
    if (!names) return Unexpected{names.error()};
    // Reading and checking the files is most of the work: it runs on several threads, and each
    // reading is taken here in name order, exactly as one reader would.
    DailyFolderScan scan;
    FolderScanner scanner(scan, names->size());
    readDailyFilesInOrder(dailyDirectory, *names, keep, [&](size_t index, DailyFileReading& reading) {
        if (std::vector<InputRecord>* records = scanner.accept((*names)[index], reading)) eachDay(*records);
    });
    return scan;
}

Expected<Done, StoreError> RecordStore::reload() {
    // A day whose rewrite cannot be completed yet is read as it is (and listed, when it cannot
    // be); its journal stays for the next time.
    const std::set<std::string> undone = rewritesLeftUndone_;
    (void)finishRewritesLeftUndone(undone);
    auto scan = scanDailyFolder(dailyDirectory_);
    if (!scan) return Unexpected{scan.error()};
    setRecords(std::move(scan->records));
    // What was read now is what memory holds; a file of ours may even be left out of it (an
    // identifier it shares with another file).
    written_.clear();
    read_ = std::move(scan->versions);
    unreadableFiles_.clear();
    for (const UnreadableFile& file : scan->unreadable) unreadableFiles_.push_back(file.name);
    return Done{};
}

void RecordStore::setRecords(RecordList records) {
    records_ = std::move(records);
    byDay_.clear();
    byId_.clear();
    byId_.reserve(records_.size());
    for (auto it = records_.begin(); it != records_.end(); ++it) {
        byDay_[it->day].push_back(it.item());  // in start order, as the whole list is
        byId_.insert(it.item().get());
    }
    for (auto& [day, items] : byDay_) items.shrink_to_fit();  // kept until the next reload
}

// The day's records as a file read back holds them. The identifiers follow: the old records
// leave (unless another of the same identifier stands in their place), the new ones come in.
void RecordStore::replaceDay(const std::string& day, RecordList::Items dayRecords) {
    auto& stored = byDay_[day];
    for (const RecordList::Item& item : stored) {
        if (auto found = byId_.find(item->id); found != byId_.end() && *found == item.get()) byId_.erase(found);
    }
    for (const RecordList::Item& item : dayRecords) {
        if (auto found = byId_.find(item->id); found != byId_.end()) byId_.erase(found);
        byId_.insert(item.get());
    }
    stored = std::move(dayRecords);
    if (stored.empty()) byDay_.erase(day);
}

// Both lists in start order. The whole list is sorted, so the stretch the batch can change is
// found by binary search, and the new list shares everything around it with the old one: a
// year of records is far more than the processor's caches hold.
void RecordStore::rebuildRecords(RecordList::Items removed, RecordList::Items added) {
    if (removed.empty() && added.empty()) return;
    size_t first = records_.size();
    size_t last = 0;
    for (const RecordList::Items* list : {&removed, &added}) {
        if (list->empty()) continue;
        const auto lower = std::lower_bound(records_.begin(), records_.end(), *list->front(), startsBefore);
        const auto upper = std::upper_bound(records_.begin(), records_.end(), *list->back(), startsBefore);
        first = std::min(first, static_cast<size_t>(lower - records_.begin()));
        last = std::max(last, static_cast<size_t>(upper - records_.begin()));
    }
    last = std::max(first, last);
    std::unordered_set<const InputRecord*> gone;
    gone.reserve(removed.size());
    for (const RecordList::Item& item : removed) gone.insert(item.get());

    RecordList::Items stretch;
    stretch.reserve(last - first - std::min(removed.size(), last - first) + added.size());
    auto next = added.begin();
    for (auto it = records_.begin() + static_cast<std::ptrdiff_t>(first); it != records_.begin() + static_cast<std::ptrdiff_t>(last); ++it) {
        if (gone.count(&*it) > 0) continue;
        while (next != added.end() && startsEarlier(*next, it.item())) stretch.push_back(*next++);
        stretch.push_back(it.item());
    }
    stretch.insert(stretch.end(), next, added.end());
    records_ = records_.replacing(first, last, stretch);
}

void RecordStore::rememberWritten(const std::string& day, FileVersion version, RenderedDay rendered) {
    constexpr size_t kDaysKept = 4;  // typing touches today, around midnight yesterday too
    written_.insert_or_assign(day, WrittenDay{version, std::move(rendered)});
    while (written_.size() > kDaysKept) {
        auto oldest = written_.begin();
        for (auto it = written_.begin(); it != written_.end(); ++it) {
            if (it->first != day) {
                oldest = it;
                break;
            }
        }
        written_.erase(oldest);
    }
}

fs::path RecordStore::fileOfDay(const std::string& day) const { return dailyDirectory_ / (day + ".md"); }

Expected<Done, StoreError> RecordStore::finishRewritesLeftUndone(const std::set<std::string>& days) {
    Expected<Done, StoreError> outcome = Done{};
    for (auto day = rewritesLeftUndone_.begin(); day != rewritesLeftUndone_.end();) {
        if (days.count(*day) == 0) {
            ++day;
        } else if (auto finished = finishTailRewrite(fileOfDay(*day)); finished) {
            day = rewritesLeftUndone_.erase(day);
        } else {
            outcome = Unexpected{finished.error()};
            ++day;
        }
    }
    return outcome;
}

// Typing changes the end of a day. While the file is still the one this store wrote, only what
// follows the part both texts share is written, where it lies; when little of the file would
// stay, writing it whole costs as much and is done instead.
Expected<Done, StoreError> RecordStore::writeDay(const std::string& day, const RenderedDay& rendered,
                                                 const WrittenDay* ours, size_t sharedStart, FileVersion& version) {
    constexpr size_t kSmallestKept = 64 * 1024;
    const fs::path file = fileOfDay(day);
    const std::string_view tail = std::string_view(rendered.text()).substr(std::min(sharedStart, rendered.text().size()));
    if (ours != nullptr && sharedStart >= kSmallestKept && sharedStart >= tail.size()) {
        auto rewritten = rewriteTail(file, ours->version, TailChange{sharedStart, tail}, &version);
        if (!rewritten) {
            rewritesLeftUndone_.insert(day);
            return Unexpected{rewritten.error()};
        }
        if (*rewritten == TailRewrite::done) return Done{};
    }
    return replaceFileAtomically(file, rendered.text(), &version);
}

namespace {

// What a batch changed of one day's records in memory: the records it took out that were there
// before it, and those it put in that are still there, each in start order.
struct DayEdits {
    RecordList::Items taken;
    RecordList::Items put;
};

RecordList::Items::iterator placeOf(RecordList::Items& items, const InputRecord& record) {
    return std::lower_bound(items.begin(), items.end(), record,
                            [](const RecordList::Item& item, const InputRecord& key) { return startsBefore(*item, key); });
}

RecordList::Items::iterator placeOf(RecordList::Items& items, const RecordList::Item& item) { return placeOf(items, *item); }

void insertInOrder(RecordList::Items& items, const RecordList::Item& item) { items.insert(placeOf(items, item), item); }

// Whether the item was there (the very object) and is no longer.
bool eraseFrom(RecordList::Items& items, const RecordList::Item& item) {
    const auto place = placeOf(items, item);
    if (place == items.end() || *place != item) return false;
    items.erase(place);
    return true;
}

// Whether the records the batch took out are, one for one, equal to those it put in.
bool sameRecords(const DayEdits& edits) {
    return std::equal(edits.taken.begin(), edits.taken.end(), edits.put.begin(), edits.put.end(),
                      [](const auto& a, const auto& b) { return *a == *b; });
}

}  // namespace

Expected<Done, StoreError> RecordStore::apply(const std::vector<RecordMutation>& mutations) {
    // 1. The days the batch touches, including the old day of a record that moves.
    std::set<std::string> affectedDays;
    for (const RecordMutation& mutation : mutations) {
        if (mutation.isUpsert() && !isDayKeyShaped(mutation.record().day)) {
            return Unexpected{StoreError{kMalformedDay}};
        }
        if (mutation.isUpsert()) affectedDays.insert(mutation.record().day);
        if (auto found = byId_.find(mutation.id()); found != byId_.end()) affectedDays.insert((*found)->day);
    }
    if (affectedDays.empty()) return Done{};
    if (auto finished = finishRewritesLeftUndone(affectedDays); !finished) return finished;

    // 2. What each affected day holds on disk: the records in memory while the file is the one
    //    this store wrote or read last, otherwise read back. Nothing is changed before every day
    //    is known.
    struct DayOnDisk {
        RecordList::Items records;       // what a file read back holds, in start order
        bool exists = false;
        bool trusted = false;            // the file is still as this store wrote or read it
        bool ourWriting = false;         // as it wrote it
        std::optional<WrittenDay> ours;  // and that writing, once the days are written
        std::string text;                // what a file read back holds
    };
    std::map<std::string, DayOnDisk> onDisk;
    for (const std::string& day : affectedDays) {
        const fs::path file = fileOfDay(day);
        DayOnDisk& current = onDisk[day];
        // Only a day that is surely absent is written from the batch alone; anything there that
        // is not a readable file is never written over or through.
        auto kind = entryKind(file);
        if (!kind) return Unexpected{kind.error()};
        if (*kind == EntryKind::missing) continue;
        current.exists = true;
        const std::optional<FileVersion> version = regularFileVersion(file);
        const auto written = written_.find(day);
        const auto read = read_.find(day);
        current.ourWriting = written != written_.end() && version == written->second.version;
        current.trusted = current.ourWriting || (read != read_.end() && version == read->second);
        if (current.trusted) continue;
        auto text = readUTF8File(file);
        if (!text) {
            return Unexpected{StoreError{unreadableFileMessage(file.filename().string(), text.error().message)}};
        }
        auto records = recordsOfDailyFile(*text, day);
        if (!records) {
            return Unexpected{StoreError{unreadableFileMessage(file.filename().string(), records.error().message)}};
        }
        current.records = shared(std::move(records).value());
        sortByStart(current.records);
        current.text = std::move(text).value();
    }
    // An identifier may appear once in the whole journal. The days trusted hold what memory
    // holds, where every identifier is once; a file read back may repeat one of them, or of a
    // day not touched, or of another file read back.
    std::unordered_set<Uuid> seenOnDisk;
    for (const auto& [day, current] : onDisk) {
        for (const RecordList::Item& item : current.records) {
            const auto elsewhere = byId_.find(item->id);
            const bool inAnotherKnownDay = elsewhere != byId_.end() && (*elsewhere)->day != day &&
                                           (affectedDays.count((*elsewhere)->day) == 0 ||
                                            onDisk.at((*elsewhere)->day).trusted);
            if (inAnotherKnownDay || !seenOnDisk.insert(item->id).second) return Unexpected{StoreError{kDuplicateIdentifier}};
        }
    }

    // 3. From here on memory mirrors what is on disk, day by day. What the whole list loses and
    //    gains is gathered as it goes: for a day read back all it held and all it will hold.
    RecordList::Items removed;
    RecordList::Items added;
    for (auto& [day, current] : onDisk) {
        if (current.trusted) continue;
        if (const auto stored = byDay_.find(day); stored != byDay_.end()) {
            removed.insert(removed.end(), stored->second.begin(), stored->second.end());
        }
        replaceDay(day, std::move(current.records));
    }

    // 4. The batch in order, later mutations winning, as edits of the days in memory.
    std::map<std::string, DayEdits> edits;
    for (const RecordMutation& mutation : mutations) {
        if (const auto found = byId_.find(mutation.id()); found != byId_.end()) {
            RecordList::Items& records = byDay_[(*found)->day];
            const auto place = placeOf(records, **found);
            const RecordList::Item item = *place;
            records.erase(place);
            byId_.erase(found);
            DayEdits& day = edits[item->day];
            if (!eraseFrom(day.put, item)) insertInOrder(day.taken, item);
        }
        if (mutation.isUpsert()) {
            const auto item =
                std::make_shared<const InputRecord>(withWellFormedText(mutation.record()).redactingCredentials());
            insertInOrder(byDay_[item->day], item);
            insertInOrder(edits[item->day].put, item);
            byId_.insert(item.get());
        }
    }
    // 5. Write each affected day; a failure stops at that day with earlier days done. Records
    //    that did not change keep their part of the text as it was.
    for (auto& [day, current] : onDisk) {
        if (current.ourWriting) current.ours = std::move(written_.extract(day).mapped());
    }
    Expected<Done, StoreError> outcome = Done{};
    std::vector<std::string> notWritten;
    for (const std::string& day : affectedDays) {
        DayOnDisk& current = onDisk.at(day);
        if (!outcome) {
            notWritten.push_back(day);
            continue;
        }
        const auto stored = byDay_.find(day);
        if (stored != byDay_.end() && !stored->second.empty()) {
            const std::string title = "输入记录 · " + day;
            RenderedDay::Difference difference;
            RenderedDay rendered = current.ours ? RenderedDay::renderAgain(std::move(current.ours->rendered),
                                                                           stored->second, title, &difference)
                                                : RenderedDay::render(stored->second, title);
            // Whether the file already holds the text. A file as the last reload read it holds
            // exactly its records, which render to other text whenever the records differ; only
            // when they are the same is it read to compare (it may have been written by hand).
            bool unchanged = false;
            if (current.ours) {
                unchanged = difference.sameText;
            } else if (current.exists && !current.trusted) {
                unchanged = current.text == rendered.text();
            } else if (current.exists && sameRecords(edits[day])) {
                auto text = readUTF8File(fileOfDay(day));
                unchanged = text && *text == rendered.text();
            }
            if (!unchanged) {
                FileVersion version;
                outcome = writeDay(day, rendered, current.ours ? &*current.ours : nullptr, difference.sharedStart, version);
                if (outcome) {
                    rememberWritten(day, version, std::move(rendered));
                    read_.erase(day);
                }
            } else if (current.ours) {
                rememberWritten(day, current.ours->version, std::move(rendered));
            }
        } else if (current.exists) {
            outcome = removeFile(fileOfDay(day));
            if (outcome) read_.erase(day);
        }
        if (!outcome) notWritten.push_back(day);
    }
    // A day not written is put back as its file still holds it. A record a day written holds
    // now keeps its place there.
    for (const std::string& day : notWritten) {
        RecordList::Items& records = byDay_[day];
        for (const RecordList::Item& item : edits[day].put) {
            eraseFrom(records, item);
            if (const auto found = byId_.find(item->id); found != byId_.end() && *found == item.get()) byId_.erase(found);
        }
    }
    for (const std::string& day : notWritten) {
        for (const RecordList::Item& item : edits[day].taken) {
            insertInOrder(byDay_[day], item);
            byId_.insert(item.get());  // unless a day written holds it now
        }
    }

    // 6. The whole list follows: a day read back gains all it holds now, a trusted day written
    //    what the batch changed.
    for (const std::string& day : affectedDays) {
        const bool written = std::find(notWritten.begin(), notWritten.end(), day) == notWritten.end();
        const auto stored = byDay_.find(day);
        if (!onDisk.at(day).trusted) {
            if (stored != byDay_.end()) added.insert(added.end(), stored->second.begin(), stored->second.end());
        } else if (written) {
            const DayEdits& made = edits[day];
            removed.insert(removed.end(), made.taken.begin(), made.taken.end());
            added.insert(added.end(), made.put.begin(), made.put.end());
        }
        if (stored != byDay_.end() && stored->second.empty()) byDay_.erase(stored);
    }
    sortByStart(removed);
    sortByStart(added);
    rebuildRecords(std::move(removed), std::move(added));
    return outcome;
}

Expected<Done, StoreError> RecordStore::deleteRecords(const std::unordered_set<Uuid>& ids) {
    std::vector<RecordMutation> mutations;
    for (const Uuid& id : ids) mutations.push_back(RecordMutation::remove(id));
    return apply(mutations);
}

}  // namespace brantle
