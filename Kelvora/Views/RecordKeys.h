#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "Core/RecordList.h"

namespace brantle {

// Small numbers for each record's day and application, worked out once per list, so filters
// over years of journal compare numbers instead of strings.
struct RecordKeys {
    RecordKeys() = default;
    explicit RecordKeys(const RecordList& records);

    // Brings the keys of `before` up to those of `after`, looking only at the records that are
    // not the same objects in both: a save that changed a day costs that day, not the journal.
    void update(const RecordList& before, const RecordList& after);

    // The place of a bundle identifier in `applications`; `applications.size()` when no record
    // has it.
    uint32_t applicationIndex(std::string_view bundleID) const;

    std::vector<std::string> days;          // the distinct day keys, in order
    std::vector<uint32_t> dayOf;            // per record: its day's place in `days`
    std::vector<AppIdentity> applications;  // each bundle identifier's first identity, in list order
    std::vector<uint32_t> appOf;            // per record: its application's place in `applications`
};

}  // namespace brantle
