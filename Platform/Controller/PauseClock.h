#pragma once

#include <optional>
#include <string>

#include "Core/Instant.h"

namespace brantle {

// The pauses the menu offers besides the plain one, which lasts until the user resumes.
enum class PauseLength {
    quarterHour,
    hour,
    untilTomorrow,  // until the next midnight of the current time zone
};

// When a pause of that length, begun now, ends: on a whole second, so the time stored in the
// settings is the time it ends.
Instant pauseEnd(PauseLength length, Instant now, const std::string& timeZoneID);

// The first instant of the day after the one `now` falls on, in the zone (the first instant
// that day has where the zone skips its midnight).
Instant nextMidnight(Instant now, const std::string& timeZoneID);

// "14:30", "明天 00:30" or "5月3日 09:00": when a pause ends, as seen from now in the zone.
std::string resumeTimeText(Instant until, Instant now, const std::string& timeZoneID);

// The end of a pause as stored in the settings ("2024-05-01T14:30:00Z"); nothing for an empty
// or malformed value.
std::optional<Instant> parseStoredPauseEnd(const std::string& text);

}  // namespace brantle
