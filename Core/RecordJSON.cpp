/*
 * Turns a record into a JSON value and back, both ways using the same encoding choice for its two
 * times. Reading goes through small helpers that fetch one key, check its type and throw
 * DecodeError at the first problem. recordFromJSON catches that exception and returns its message,
 * so a caller gets a whole record or an error. Types are checked before values are converted
 * because the library's own exceptions are not caught here.
 */
#include "RecordJSON.h"

#include <unicode/smpdtfmt.h>
#include <unicode/timezone.h>

#include <cmath>

namespace brantle {

namespace {

using json = nlohmann::json;

nlohmann::json instantJSON(Instant instant, InstantEncoding encoding) {
    if (encoding == InstantEncoding::iso8601) return iso8601UTC(instant);
    return instant;
}

// Tries whole seconds, then fractional ones: "2024-05-01T06:23:27.500Z" fails at the dot under the
// first pattern and matches the second. XXX takes Z or an offset such as +08:00.
std::optional<Instant> parseISO8601(const std::string& text) {
    UErrorCode status = U_ZERO_ERROR;
    for (const char* pattern : {"yyyy-MM-dd'T'HH:mm:ssXXX", "yyyy-MM-dd'T'HH:mm:ss.SSSXXX"}) {
        icu::SimpleDateFormat format(icu::UnicodeString(pattern), icu::Locale("en_US_POSIX"), status);
        if (U_FAILURE(status)) return std::nullopt;
        // Otherwise a month of 13 would roll over into the next year instead of failing.
        format.setLenient(false);
        // The format takes ownership of its zone, while getGMT returns one that ICU owns, hence
        // the clone.
        format.adoptTimeZone(icu::TimeZone::getGMT()->clone());
        icu::ParsePosition position(0);
        const icu::UnicodeString input = icu::UnicodeString::fromUTF8(text);
        const UDate date = format.parse(input, position);
        // Parsing stops without an error before trailing text, so the end position is checked too.
        if (position.getErrorIndex() < 0 && position.getIndex() == input.length()) {
            return instantFromICUDate(date);
        }
    }
    return std::nullopt;
}

struct DecodeError {
    std::string message;
};

// The returned reference points into the object passed in and lasts only as long as that does.
const json& member(const json& object, const char* key) {
    if (!object.is_object()) throw DecodeError{"expected an object"};
    auto found = object.find(key);
    if (found == object.end()) throw DecodeError{std::string("missing key \"") + key + "\""};
    return *found;
}

std::string stringMember(const json& object, const char* key) {
    const json& value = member(object, key);
    if (!value.is_string()) throw DecodeError{std::string("\"") + key + "\" is not a string"};
    return value.get<std::string>();
}

Instant instantMember(const json& object, const char* key, InstantEncoding encoding) {
    const json& value = member(object, key);
    // Integers count as well as fractions; an infinite or NaN value falls through to the error
    // below.
    if (encoding == InstantEncoding::referenceSeconds && value.is_number()) {
        const double seconds = value.get<double>();
        if (std::isfinite(seconds)) return seconds;
    }
    if (encoding == InstantEncoding::iso8601 && value.is_string()) {
        if (auto instant = parseISO8601(value.get<std::string>())) return *instant;
    }
    throw DecodeError{std::string("\"") + key + "\" is not a valid instant"};
}

}  // namespace

json recordJSON(const InputRecord& record, InstantEncoding encoding) {
    // Made an array from the start, since a default value is null and a record without runs could
    // not be read back.
    json runs = json::array();
    for (const TextRun& run : record.runs) {
        runs.push_back({{"text", run.text}, {"origin", rawValue(run.origin)}});
    }
    return {
        {"id", record.id.string()},
        {"startedAt", instantJSON(record.startedAt, encoding)},
        {"updatedAt", instantJSON(record.updatedAt, encoding)},
        {"day", record.day},
        {"timeZoneID", record.timeZoneID},
        {"app", {{"name", record.app.name}, {"bundleID", record.app.bundleID}}},
        {"runs", std::move(runs)},
        {"isFinal", record.isFinal},
    };
}

Expected<InputRecord, std::string> recordFromJSON(const json& object, InstantEncoding encoding) {
    try {
        InputRecord record;
        const auto id = Uuid::parse(stringMember(object, "id"));
        if (!id) throw DecodeError{"\"id\" is not a UUID"};
        record.id = *id;
        record.startedAt = instantMember(object, "startedAt", encoding);
        record.updatedAt = instantMember(object, "updatedAt", encoding);
        record.day = stringMember(object, "day");
        record.timeZoneID = stringMember(object, "timeZoneID");
        const json& app = member(object, "app");
        record.app = AppIdentity{stringMember(app, "name"), stringMember(app, "bundleID")};
        const json& runs = member(object, "runs");
        if (!runs.is_array()) throw DecodeError{"\"runs\" is not an array"};
        // One unknown origin rejects the whole record; an empty array is accepted.
        for (const json& run : runs) {
            const auto origin = textOriginFromRaw(stringMember(run, "origin"));
            if (!origin) throw DecodeError{"unknown run origin"};
            record.runs.push_back(TextRun{stringMember(run, "text"), *origin});
        }
        const json& isFinal = member(object, "isFinal");
        if (!isFinal.is_boolean()) throw DecodeError{"\"isFinal\" is not a boolean"};
        record.isFinal = isFinal.get<bool>();
        return record;
    } catch (const DecodeError& error) {
        return Unexpected{error.message};
    }
}

}  // namespace brantle
