#pragma once

#include <string>
#include <vector>

#include "Core/InputRecord.h"

namespace brantle {

// The sample records of demo mode: 67 records over the fourteen days ending with the day of
// `now` in the given zone, oldest first, with new identifiers every time.
std::vector<InputRecord> demoRecords(Instant now, const std::string& timeZoneID);

}  // namespace brantle
