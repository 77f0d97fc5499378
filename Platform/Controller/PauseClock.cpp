#include "Platform/Controller/PauseClock.h"

#include <unicode/gregocal.h>
#include <unicode/locid.h>
#include <unicode/smpdtfmt.h>
#include <unicode/timezone.h>

#include <cmath>

#include "Core/TimeZones.h"

namespace brantle {

Instant pauseEnd(PauseLength length, Instant now, const std::string& timeZoneID) {
    switch (length) {
        case PauseLength::quarterHour: return std::ceil(now + 15 * 60);
        case PauseLength::hour: return std::ceil(now + 60 * 60);
        case PauseLength::untilTomorrow: return nextMidnight(now, timeZoneID);
    }
    return std::ceil(now);
}

Instant nextMidnight(Instant now, const std::string& timeZoneID) {
    UErrorCode status = U_ZERO_ERROR;
    icu::GregorianCalendar calendar(timeZoneOrCurrent(timeZoneID).release(), icu::Locale("en_US_POSIX"), status);
    calendar.setTime(icuDateFromInstant(now), status);
    calendar.add(UCAL_DATE, 1, status);
    calendar.set(UCAL_HOUR_OF_DAY, 0);
    calendar.set(UCAL_MINUTE, 0);
    calendar.set(UCAL_SECOND, 0);
    calendar.set(UCAL_MILLISECOND, 0);
    const UDate midnight = calendar.getTime(status);
    // The calendar is built from fixed values; should ICU still fail, a day from now is close.
    if (U_FAILURE(status)) return std::ceil(now + 24 * 60 * 60);
    return instantFromICUDate(midnight);
}

std::string resumeTimeText(Instant until, Instant now, const std::string& timeZoneID) {
    const std::string zone = timeZoneNamed(timeZoneID) ? timeZoneID : currentTimeZoneID();
    const std::string time = formatInstant(until, "HH:mm", zone);
    const std::string day = dayKey(until, zone);
    if (day == dayKey(now, zone)) return time;
    if (day == dayKey(nextMidnight(now, zone), zone)) return "明天 " + time;
    return formatInstant(until, "M月d日 ", zone) + time;
}

std::optional<Instant> parseStoredPauseEnd(const std::string& text) {
    if (text.empty()) return std::nullopt;
    UErrorCode status = U_ZERO_ERROR;
    icu::SimpleDateFormat format(icu::UnicodeString("yyyy-MM-dd'T'HH:mm:ss'Z'", -1, US_INV),
                                 icu::Locale("en_US_POSIX"), status);
    if (U_FAILURE(status)) return std::nullopt;
    format.setTimeZone(*icu::TimeZone::getGMT());
    format.setLenient(false);
    const icu::UnicodeString input = icu::UnicodeString::fromUTF8(text);
    icu::ParsePosition position(0);
    const UDate date = format.parse(input, position);
    if (position.getErrorIndex() >= 0 || position.getIndex() != input.length()) return std::nullopt;
    return instantFromICUDate(date);
}

}  // namespace brantle
