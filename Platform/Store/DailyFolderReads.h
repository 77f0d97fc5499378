#pragma once

#include <cstddef>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "Core/Expected.h"
#include "Core/InputRecord.h"
#include "Platform/Store/DailyFiles.h"
#include "Platform/Store/StoreError.h"

namespace brantle {

// One daily file read and checked as the store reads it: the records `keep` took, in the
// file's order, and the identifiers of all its records.
struct DailyFileReading {
    Expected<std::vector<InputRecord>, StoreError> records;
    std::vector<Uuid> identifiers;
    FileVersion version;  // as the file was read
};

// Whether a record is wanted; asked on the reading threads, so it must be safe to call from
// several at once.
using KeepRecord = std::function<bool(const InputRecord&)>;

// Reads the named files of the daily folder on a few threads and hands each reading to `take`
// on the calling thread, in the order of `names`. The readers keep only a few files ahead of
// `take`, so memory holds a few days beyond what `take` keeps. An exception from `take` stops
// the reading and is passed on once the readers have finished.
void readDailyFilesInOrder(const std::filesystem::path& dailyDirectory, const std::vector<std::string>& names,
                           const KeepRecord& keep,
                           const std::function<void(size_t index, DailyFileReading& reading)>& take);

}  // namespace brantle
