#pragma once

#include <nlohmann/json.hpp>
#include <string>

#include "Expected.h"
#include "InputRecord.h"

namespace brantle {

// How instants appear in the JSON form of a record.
enum class InstantEncoding {
    referenceSeconds,  // a JSON number: seconds since 2001-01-01 00:00:00 UTC
    iso8601,           // ISO 8601 text in UTC with whole seconds, "2024-05-01T06:23:27Z"
};

// The JSON form of a record with its fixed keys ("id", "startedAt", "updatedAt", "day",
// "timeZoneID", "app", "runs", "isFinal"); identifiers are written upper-case.
nlohmann::json recordJSON(const InputRecord& record, InstantEncoding encoding);

// Reads the JSON form back. Every key is required, unknown keys are ignored, identifiers are
// accepted in any letter case. The error names what was wrong.
Expected<InputRecord, std::string> recordFromJSON(const nlohmann::json& json,
                                                  InstantEncoding encoding);

}  // namespace brantle
