#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "InputRecord.h"
#include "TextOrigin.h"
#include "Uuid.h"

// The two one-line JSON objects of the daily file's marker lines. Writing and reading are
// specialised to these objects because a general JSON library costs most of a file's reading
// time; the rules are still JSON's: every key required, unknown keys (of any JSON value)
// ignored, escapes decoded, strings valid UTF-8, nothing after the object but whitespace.
namespace brantle::MetadataJSON {

struct RecordMetadata {
    std::int64_t schemaVersion = 0;
    Uuid id;
    std::string startedAtReferenceSeconds;
    std::string updatedAtReferenceSeconds;
    std::string day;
    std::string timeZoneID;
    AppIdentity app;
    bool isFinal = false;
    std::int64_t runCount = 0;
};

struct RunMetadata {
    TextOrigin origin = TextOrigin::input;
    std::int64_t utf8Count = 0;
};

// Compact JSON with keys sorted, "/" and non-ASCII text as they are, and "<", ">" and "&"
// written as \u003C, \u003E and \u0026 so that "-->" can never appear inside a marker.
void appendRecordMetadata(std::string& out, const InputRecord& record);
void appendRunMetadata(std::string& out, const TextRun& run);

// Nothing when the text is not such an object.
std::optional<RecordMetadata> parseRecordMetadata(std::string_view json);
// The same into `into`, whose strings keep their room from one line to the next; false (with
// `into` left in no particular state) when the text is not such an object.
bool parseRecordMetadata(std::string_view json, RecordMetadata& into);
std::optional<RunMetadata> parseRunMetadata(std::string_view json);

}  // namespace brantle::MetadataJSON
