#pragma once

#include <string>
#include <string_view>

#include "InputRecord.h"

namespace brantle {

// The filter of InputRecord::matches with the query folded once, for testing many records in
// turn. Reuses its buffers between records, so one query serves one thread.
class RecordQuery {
public:
    RecordQuery(std::string_view appID, std::string_view query);

    // Exactly record.matches(appID, query).
    bool matches(const InputRecord& record);

private:
    bool containsQuery(std::string_view text);

    std::string appID_;
    bool anything_;  // an empty query
    std::string folded_;
    std::string joined_;
    std::string foldedText_;
};

}  // namespace brantle
