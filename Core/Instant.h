#pragma once

#include <string>

namespace brantle {

// A point in time: seconds since 2001-01-01 00:00:00 UTC, with sub-second precision.
using Instant = double;

// Seconds between the Unix epoch and the reference date 2001-01-01 00:00:00 UTC.
inline constexpr double kReferenceDateUnixSeconds = 978307200.0;

// ICU's UDate (milliseconds since the Unix epoch) of an instant, and back.
inline double icuDateFromInstant(Instant instant) {
    return (instant + kReferenceDateUnixSeconds) * 1000.0;
}
inline Instant instantFromICUDate(double udate) {
    return udate / 1000.0 - kReferenceDateUnixSeconds;
}

// ISO 8601 internet date-time in UTC with whole seconds: "2024-05-01T06:23:27Z".
std::string iso8601UTC(Instant instant);
// The same appended to `out`, without ICU for the instants of these centuries.
void appendISO8601UTC(std::string& out, Instant instant);

}  // namespace brantle
