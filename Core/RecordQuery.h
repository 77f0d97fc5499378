#pragma once

#include <string>
#include <string_view>

#include "InputRecord.h"

namespace brantle {

// The filter of InputRecord::matches with the query folded once, for testing many records in
// turn. One query may be used from several threads at once.
class RecordQuery {
public:
    RecordQuery(std::string_view appID, std::string_view query);

    // Exactly record.matches(appID, query).
    bool matches(const InputRecord& record) const;

private:
    std::string appID_;
    bool anything_;  // an empty query
    std::string folded_;
};

}  // namespace brantle
