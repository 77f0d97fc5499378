/*
 * Decodes record and run metadata by first building a whole nlohmann-json value and then picking
 * members out of it. Both decoders go through object() for the text and through string() and
 * integer() for the members, and give an empty result when a required member is missing, has the
 * wrong type or does not convert. Unknown members are ignored. The same() overloads then compare a
 * decoded result with the parser's, field by field.
 */
#pragma once

#include <nlohmann/json.hpp>

#include <cmath>
#include <optional>
#include <string_view>

#include "Core/MetadataJSON.h"

// The metadata objects decoded the slow, obvious way, with nlohmann-json: the reference the
// specialised parser is compared with in tests and under the fuzzer.
namespace brantle::MetadataOracle {

using nlohmann::json;

// Accepts a number of any spelling whose value is whole and fits: 2, 2.0 and 2e0 all give 2. The
// library stores non-negative integers as unsigned, negative ones as signed, and numbers with a
// fraction, an exponent or too many digits as double, hence the three branches.
inline std::optional<std::int64_t> integer(const json& value) {
    // is_number_integer() is also true for unsigned values. Without the second test
    // 9223372036854775808 would be converted here and wrap to a negative number.
    if (value.is_number_integer() && !value.is_number_unsigned()) return value.get<std::int64_t>();
    if (value.is_number_unsigned()) {
        const auto unsignedValue = value.get<std::uint64_t>();
        if (unsignedValue > static_cast<std::uint64_t>(INT64_MAX)) return std::nullopt;
        return static_cast<std::int64_t>(unsignedValue);
    }
    if (value.is_number_float()) {
        const double number = value.get<double>();
        // The bound is 2^63, the first double too large for the result, and casting such a value
        // would be undefined. It applies to the magnitude, so -9223372036854775808 passes as an
        // integer above, but is refused when written with a fraction.
        if (std::trunc(number) != number || std::fabs(number) >= 9223372036854775808.0) {
            return std::nullopt;
        }
        return static_cast<std::int64_t>(number);
    }
    return std::nullopt;
}

inline std::optional<json> object(std::string_view text) {
    // No JSON text holds a raw NUL (not as white space, not in a string); nlohmann-json would
    // take one as the end of the input and accept what precedes it.
    if (text.find('\0') != std::string_view::npos) return std::nullopt;
    // The final false turns exceptions off: malformed text gives a discarded value. Valid JSON
    // that is not an object, such as an array, is refused as well.
    json parsed = json::parse(text.begin(), text.end(), nullptr, false);
    if (parsed.is_discarded() || !parsed.is_object()) return std::nullopt;
    return parsed;
}

// Absent and not a string both give an empty optional; a present but empty string is a value.
inline std::optional<std::string> string(const json& object, const char* key) {
    const auto found = object.find(key);
    if (found == object.end() || !found->is_string()) return std::nullopt;
    return found->get<std::string>();
}

inline std::optional<MetadataJSON::RecordMetadata> recordMetadata(std::string_view text) {
    const auto parsed = object(text);
    if (!parsed) return std::nullopt;
    // The iterators below point into parsed, which must stay alive until the fields have been
    // copied out.
    const json& o = *parsed;
    MetadataJSON::RecordMetadata m;
    const auto app = o.find("app");
    if (app == o.end() || !app->is_object()) return std::nullopt;
    const auto name = string(*app, "name");
    const auto bundleID = string(*app, "bundleID");
    const auto day = string(o, "day");
    const auto id = string(o, "id");
    const auto started = string(o, "startedAtReferenceSeconds");
    const auto updated = string(o, "updatedAtReferenceSeconds");
    const auto zone = string(o, "timeZoneID");
    const auto isFinal = o.find("isFinal");
    const auto runCount = o.find("runCount");
    const auto version = o.find("schemaVersion");
    // These checks come before the dereferences further down, including the one that hands the id
    // to Uuid::parse.
    if (!name || !bundleID || !day || !id || !started || !updated || !zone) return std::nullopt;
    if (isFinal == o.end() || !isFinal->is_boolean()) return std::nullopt;
    if (runCount == o.end() || version == o.end()) return std::nullopt;
    const auto uuid = Uuid::parse(*id);
    const auto count = integer(*runCount);
    const auto schema = integer(*version);
    if (!uuid || !count || !schema) return std::nullopt;
    m.app = {*name, *bundleID};
    m.day = *day;
    m.id = *uuid;
    m.isFinal = isFinal->get<bool>();
    m.runCount = *count;
    m.schemaVersion = *schema;
    m.startedAtReferenceSeconds = *started;
    m.updatedAtReferenceSeconds = *updated;
    m.timeZoneID = *zone;
    return m;
}

inline std::optional<MetadataJSON::RunMetadata> runMetadata(std::string_view text) {
    const auto parsed = object(text);
    if (!parsed) return std::nullopt;
    const auto origin = string(*parsed, "origin");
    const auto count = parsed->find("utf8Count");
    if (!origin || count == parsed->end()) return std::nullopt;
    // An origin name that is not recognised refuses the whole object.
    const auto textOrigin = textOriginFromRaw(*origin);
    const auto utf8Count = integer(*count);
    if (!textOrigin || !utf8Count) return std::nullopt;
    return MetadataJSON::RunMetadata{*textOrigin, *utf8Count};
}

// A field added to the metadata has to be added here too, or a difference in it would go
// unnoticed.
inline bool same(const MetadataJSON::RecordMetadata& a, const MetadataJSON::RecordMetadata& b) {
    return a.schemaVersion == b.schemaVersion && a.id == b.id &&
           a.startedAtReferenceSeconds == b.startedAtReferenceSeconds &&
           a.updatedAtReferenceSeconds == b.updatedAtReferenceSeconds && a.day == b.day &&
           a.timeZoneID == b.timeZoneID && a.app.name == b.app.name &&
           a.app.bundleID == b.app.bundleID && a.isFinal == b.isFinal && a.runCount == b.runCount;
}

inline bool same(const MetadataJSON::RunMetadata& a, const MetadataJSON::RunMetadata& b) {
    return a.origin == b.origin && a.utf8Count == b.utf8Count;
}

}  // namespace brantle::MetadataOracle
