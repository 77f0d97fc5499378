#pragma once

// The record store's saving done the plain way, for comparison: every save indexes and merges
// the whole journal and reads every affected day back from disk. Exact but slow with a year
// loaded; the store must give the same files and the same records.
#include <filesystem>

#include "Core/RecordList.h"
#include "Platform/Store/RecordStore.h"

namespace brantle::testing {

class ReferenceRecordStore {
public:
    explicit ReferenceRecordStore(std::filesystem::path dataDirectory);
    Expected<Done, StoreError> reload();
    Expected<Done, StoreError> apply(const std::vector<RecordMutation>& mutations);
    const RecordList& records() const { return records_; }
    const std::vector<std::string>& unreadableFiles() const { return unreadableFiles_; }

private:
    std::filesystem::path dailyDirectory_;
    RecordList records_;
    std::vector<std::string> unreadableFiles_;
};

}  // namespace brantle::testing
