#pragma once

#include <filesystem>

#include "Core/RecordList.h"
#include "Platform/Store/RecordStore.h"

namespace brantle::cli {

// The journal of a data directory read exactly as the store loads it, without creating or
// changing anything. A missing daily folder is an empty journal.
Expected<DailyFolderScan, StoreError> readJournal(const std::filesystem::path& dataDirectory);

// The same, handing each readable day's records to `eachDay` instead of keeping them all; with
// `keep`, only the records it takes (asked on the reading threads).
Expected<DailyFolderScan, StoreError> readJournal(const std::filesystem::path& dataDirectory,
                                                  const std::function<void(std::vector<InputRecord>& records)>& eachDay,
                                                  const KeepRecord& keep = {});

std::filesystem::path dailyDirectoryOf(const std::filesystem::path& dataDirectory);

// Fails with a usage error unless the text is a day key shape (YYYY-MM-DD).
void requireDayKey(const std::string& option, const std::string& value);

}  // namespace brantle::cli
