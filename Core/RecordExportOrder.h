#pragma once

#include <algorithm>
#include <vector>

#include "InputRecord.h"

namespace brantle::RecordExport {

// The records in the order every export writes them: by start time, records with equal start
// times in the order given.
inline std::vector<const InputRecord*> byStartTime(const std::vector<InputRecord>& records) {
    std::vector<const InputRecord*> ordered;
    ordered.reserve(records.size());
    for (const InputRecord& record : records) ordered.push_back(&record);
    std::stable_sort(ordered.begin(), ordered.end(),
                     [](const InputRecord* a, const InputRecord* b) {
                         return a->startedAt < b->startedAt;
                     });
    return ordered;
}

}  // namespace brantle::RecordExport
