#pragma once

#include <filesystem>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "Core/Expected.h"
#include "Core/InputRecord.h"
#include "Core/RecordList.h"
#include "Platform/Store/DailyFiles.h"
#include "Platform/Store/DailyFolderReads.h"
#include "Platform/Store/RenderedDay.h"
#include "Platform/Store/StoreError.h"

namespace brantle {

// All records on disk, one Markdown file per day in the daily folder, and an in-memory list
// that mirrors those files. The disk is the source of truth: a day that changes is read back
// first and the mutations are applied to what it holds (unless the file is still exactly the one
// this store wrote last). A file that cannot be read is listed and never modified. A save costs
// in proportion to the days it touches, not to the journal. Not safe for concurrent use;
// RecorderStorage serialises access.
// A daily file that cannot be used, and why.
struct UnreadableFile {
    std::string name;
    std::string reason;
};

// What reading the whole daily folder found.
struct DailyFolderScan {
    size_t dailyFileCount = 0;
    RecordList records;
    std::vector<UnreadableFile> unreadable;
    // The version each file whose records were kept had as it was read, by day.
    std::map<std::string, FileVersion> versions;
};

class RecordStore {
public:
    // $XDG_DATA_HOME/Velloran, by default ~/.local/share/Velloran. Not created here.
    static std::filesystem::path defaultDirectory();

    // Creates directory/Daily (0700) and loads it.
    static Expected<RecordStore, StoreError> open(const std::filesystem::path& directory);

    // Rereads every daily file. Fails only when the folder cannot be listed.
    Expected<Done, StoreError> reload();
    // Applies the batch in order and rewrites the affected days' files.
    Expected<Done, StoreError> apply(const std::vector<RecordMutation>& mutations);
    Expected<Done, StoreError> deleteRecords(const std::unordered_set<Uuid>& ids);
    Expected<Done, StoreError> synchronizeDailyFiles() { return reload(); }

    // Every record of every readable daily file, sorted by startedAt (stable), masked.
    const RecordList& records() const { return records_; }
    // Names of the daily files the last reload skipped, in path order.
    const std::vector<std::string>& unreadableFiles() const { return unreadableFiles_; }
    const std::filesystem::path& dailyDirectory() const { return dailyDirectory_; }

    // Reads every daily file of the folder as the store loads them, keeping each unreadable
    // file's reason. Fails only when the folder cannot be listed. Files are read on several
    // threads; the outcome is the one reading them in turn gives.
    static Expected<DailyFolderScan, StoreError> scanDailyFolder(const std::filesystem::path& dailyDirectory);
    // The same without keeping the records: each readable file's records, in the file's order
    // and masked, are handed to `eachDay` (which may take them) and the scan's list stays
    // empty. Files come in name order, so the days do, on the calling thread. With `keep`,
    // only the records it takes are handed on; it is asked on the reading threads.
    static Expected<DailyFolderScan, StoreError> scanDailyFolder(
        const std::filesystem::path& dailyDirectory,
        const std::function<void(std::vector<InputRecord>& records)>& eachDay, const KeepRecord& keep = {});

    // One daily file of the folder read and checked as the store does, through `buffer`; with
    // `version`, the file's version as it was read.
    static Expected<std::vector<InputRecord>, StoreError> readDailyFile(const std::filesystem::path& dailyDirectory,
                                                                        const std::string& name, std::string& buffer,
                                                                        FileVersion* version = nullptr);
    // The message shown for a daily file that cannot be read, around the reason.
    static std::string unreadableFileMessage(const std::string& fileName, const std::string& reason);
    // Reads one daily file's text as the store does (day check and masking included); the error
    // is the reason without the file name around it.
    static Expected<std::vector<InputRecord>, StoreError> recordsOfDailyFile(std::string_view text,
                                                                           std::string_view day);

private:
    // A day file as this store last wrote it: while the file is still that version, its records
    // are the ones in memory and its text this one.
    struct WrittenDay {
        FileVersion version;
        RenderedDay rendered;
    };

    explicit RecordStore(std::filesystem::path dailyDirectory);
    std::filesystem::path fileOfDay(const std::string& day) const;
    void setRecords(RecordList records);
    void replaceDay(const std::string& day, RecordList::Items dayRecords);
    void rebuildRecords(RecordList::Items removed, RecordList::Items added);
    void rememberWritten(const std::string& day, FileVersion version, RenderedDay rendered);
    Expected<Done, StoreError> writeDay(const std::string& day, const RenderedDay& rendered, const WrittenDay* ours,
                                        size_t sharedStart, FileVersion& version);
    // Completes the rewrites left undone of these days.
    Expected<Done, StoreError> finishRewritesLeftUndone(const std::set<std::string>& days);

    std::filesystem::path dailyDirectory_;
    RecordList records_;
    std::vector<std::string> unreadableFiles_;
    std::map<std::string, RecordList::Items> byDay_;  // each day's records in start order
    // Every record in memory, found by its identifier (the lists above hold them).
    struct ByIdentifier {
        using is_transparent = void;
        size_t operator()(const InputRecord* record) const { return std::hash<Uuid>()(record->id); }
        size_t operator()(const Uuid& id) const { return std::hash<Uuid>()(id); }
        bool operator()(const InputRecord* a, const InputRecord* b) const { return a->id == b->id; }
        bool operator()(const Uuid& id, const InputRecord* record) const { return id == record->id; }
        bool operator()(const InputRecord* record, const Uuid& id) const { return record->id == id; }
    };
    std::unordered_set<const InputRecord*, ByIdentifier, ByIdentifier> byId_;
    std::map<std::string, WrittenDay> written_;       // the last few days written
    // Each day file as the last reload read it: while a file keeps its version, its records are
    // the ones in memory.
    std::map<std::string, FileVersion> read_;
    // Days whose end was being rewritten when writing failed: their journals complete them
    // before they are read again.
    std::set<std::string> rewritesLeftUndone_;
};

}  // namespace brantle
