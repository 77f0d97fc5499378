#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "Instant.h"

#include <unicode/uversion.h>

U_NAMESPACE_BEGIN
class TimeZone;
U_NAMESPACE_END

namespace brantle {

// The time zone with this IANA identifier, or nothing when ICU does not know it.
std::unique_ptr<icu::TimeZone> timeZoneNamed(std::string_view identifier);

// The system's current time zone identifier (TZ or /etc/localtime, as ICU sees it).
std::string currentTimeZoneID();

// The zone named by `identifier`, falling back to the current zone when it names none.
std::unique_ptr<icu::TimeZone> timeZoneOrCurrent(std::string_view identifier);

// "YYYY-MM-DD" of the instant in the Gregorian calendar, POSIX locale, in the given zone.
// An identifier that names no zone means the current zone.
std::string dayKey(Instant instant, std::string_view timeZoneID);
std::string dayKey(Instant instant, const icu::TimeZone& zone);

// Formats an instant with a fixed ICU pattern in the POSIX locale. An identifier that names
// no zone means UTC. The formatter is cached per thread, pattern and zone.
std::string formatInstant(Instant instant, std::string_view pattern, std::string_view timeZoneID);

}  // namespace brantle
