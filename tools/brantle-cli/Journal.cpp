#include "Journal.h"

#include "Arguments.h"
#include "Platform/Store/DailyFiles.h"

namespace brantle::cli {

std::filesystem::path dailyDirectoryOf(const std::filesystem::path& dataDirectory) {
    return dataDirectory / "Daily";
}

Expected<DailyFolderScan, StoreError> readJournal(const std::filesystem::path& dataDirectory) {
    const std::filesystem::path daily = dailyDirectoryOf(dataDirectory);
    std::error_code error;
    if (!std::filesystem::exists(daily, error)) return DailyFolderScan{};
    return RecordStore::scanDailyFolder(daily);
}

Expected<DailyFolderScan, StoreError> readJournal(const std::filesystem::path& dataDirectory,
                                                  const std::function<void(std::vector<InputRecord>& records)>& eachDay,
                                                  const KeepRecord& keep) {
    const std::filesystem::path daily = dailyDirectoryOf(dataDirectory);
    std::error_code error;
    if (!std::filesystem::exists(daily, error)) return DailyFolderScan{};
    return RecordStore::scanDailyFolder(daily, eachDay, keep);
}

void requireDayKey(const std::string& option, const std::string& value) {
    if (!isDayKeyShaped(value)) throw UsageError(option + " takes a day as YYYY-MM-DD, not \"" + value + "\"");
}

}  // namespace brantle::cli
