#include "TimeZones.h"

#include <unicode/locid.h>
#include <unicode/smpdtfmt.h>
#include <unicode/timezone.h>

#include <cmath>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <utility>

#include "UnicodeText.h"

namespace brantle {

namespace {

icu::UnicodeString icuString(std::string_view utf8) {
    return icu::UnicodeString::fromUTF8(
        icu::StringPiece(utf8.data(), static_cast<int32_t>(utf8.size())));
}

std::string utf8(const icu::UnicodeString& text) {
    std::string out;
    text.toUTF8String(out);
    return out;
}

// Formatters are costly to build (tens of microseconds) and not thread-safe to share, so
// each thread keeps one per pattern and zone.
icu::SimpleDateFormat& cachedFormatter(std::string_view pattern, const icu::TimeZone& zone) {
    thread_local std::map<std::pair<std::string, std::string>, std::unique_ptr<icu::SimpleDateFormat>>
        cache;
    icu::UnicodeString zoneID;
    zone.getID(zoneID);
    auto key = std::make_pair(std::string(pattern), utf8(zoneID));
    auto found = cache.find(key);
    if (found != cache.end()) return *found->second;

    UErrorCode status = U_ZERO_ERROR;
    auto formatter = std::make_unique<icu::SimpleDateFormat>(
        icuString(pattern), icu::Locale("en_US_POSIX"), status);
    if (U_FAILURE(status)) std::abort();  // the patterns are fixed texts of this program
    // en_US_POSIX uses the Gregorian calendar and ASCII digits whatever the user's locale.
    formatter->setTimeZone(zone);
    return *cache.emplace(std::move(key), std::move(formatter)).first->second;
}

}  // namespace

std::unique_ptr<icu::TimeZone> timeZoneNamed(std::string_view identifier) {
    std::unique_ptr<icu::TimeZone> zone(icu::TimeZone::createTimeZone(icuString(identifier)));
    if (!zone || *zone == icu::TimeZone::getUnknown()) return nullptr;
    return zone;
}

std::string currentTimeZoneID() {
    std::unique_ptr<icu::TimeZone> zone(icu::TimeZone::detectHostTimeZone());
    icu::UnicodeString id;
    if (zone) zone->getID(id);
    if (!zone || *zone == icu::TimeZone::getUnknown()) return "UTC";
    return utf8(id);
}

std::unique_ptr<icu::TimeZone> timeZoneOrCurrent(std::string_view identifier) {
    if (auto zone = timeZoneNamed(identifier)) return zone;
    if (auto zone = timeZoneNamed(currentTimeZoneID())) return zone;
    return std::unique_ptr<icu::TimeZone>(icu::TimeZone::getGMT()->clone());
}

std::string dayKey(Instant instant, const icu::TimeZone& zone) {
    icu::UnicodeString out;
    cachedFormatter("yyyy-MM-dd", zone).format(icuDateFromInstant(instant), out);
    return utf8(out);
}

std::string dayKey(Instant instant, std::string_view timeZoneID) {
    return dayKey(instant, *timeZoneOrCurrent(timeZoneID));
}

namespace {

// A UDate split as ICU's calendar splits it (Calendar::computeFields): whole days since
// 1970-01-01 and the milliseconds into the last one. Nothing outside the years 1900 to 9999,
// which are left to ICU itself.
struct DayAndTime {
    long days;
    std::int32_t milliseconds;
};

std::optional<DayAndTime> splitIntoDays(double udate) {
    constexpr double kDayMilliseconds = 86'400'000.0;
    if (!(udate >= -2'208'988'800'000.0 && udate < 253'402'300'800'000.0)) return std::nullopt;
    const double days = std::floor(udate / kDayMilliseconds);
    const auto milliseconds = static_cast<std::int32_t>(udate - days * kDayMilliseconds);
    if (milliseconds < 0 || milliseconds >= 86'400'000) return std::nullopt;
    return DayAndTime{static_cast<long>(days), milliseconds};
}

// "HH:mm" as the formatter's calendar works it out: the instant moved by the zone's offsets
// then, and the time of day of that.
std::optional<std::string> hoursAndMinutes(double udate, const icu::TimeZone& zone) {
    std::int32_t rawOffset = 0;
    std::int32_t daylightOffset = 0;
    UErrorCode status = U_ZERO_ERROR;
    zone.getOffset(udate, false, rawOffset, daylightOffset, status);
    if (U_FAILURE(status)) return std::nullopt;
    const std::optional<DayAndTime> local = splitIntoDays(udate + rawOffset + daylightOffset);
    if (!local) return std::nullopt;
    const std::int32_t minutes = local->milliseconds / 60'000;
    const std::int32_t hour = minutes / 60;
    const std::int32_t minute = minutes % 60;
    return std::string{static_cast<char>('0' + hour / 10), static_cast<char>('0' + hour % 10), ':',
                       static_cast<char>('0' + minute / 10), static_cast<char>('0' + minute % 10)};
}

}  // namespace

std::string formatInstant(Instant instant, std::string_view pattern, std::string_view timeZoneID) {
    // Looking a zone up by its identifier costs more than formatting: the formatter is found by
    // the identifier as given, and the zone made only the first time.
    thread_local std::map<std::pair<std::string, std::string>, icu::SimpleDateFormat*, std::less<>> byName;
    auto key = std::make_pair(std::string(pattern), std::string(timeZoneID));
    auto found = byName.find(key);
    if (found == byName.end()) {
        std::unique_ptr<icu::TimeZone> zone = timeZoneNamed(timeZoneID);
        if (!zone) zone.reset(icu::TimeZone::getGMT()->clone());
        found = byName.emplace(std::move(key), &cachedFormatter(pattern, *zone)).first;
    }
    const double udate = icuDateFromInstant(instant);
    // The time of day heads every record listed; working it out is far cheaper than formatting.
    if (pattern == "HH:mm") {
        if (auto shown = hoursAndMinutes(udate, found->second->getTimeZone())) return *std::move(shown);
    }
    icu::UnicodeString out;
    found->second->format(udate, out);
    return utf8(out);
}

std::string iso8601UTC(Instant instant) {
    return formatInstant(instant, "yyyy-MM-dd'T'HH:mm:ss'Z'", "UTC");
}

void appendISO8601UTC(std::string& out, Instant instant) {
    // ICU's own arithmetic on the proleptic Gregorian calendar, which is ICU's calendar from
    // 1583 on; earlier, later and odd instants go through ICU itself.
    const std::optional<DayAndTime> split = splitIntoDays(icuDateFromInstant(instant));
    if (!split) {
        out += iso8601UTC(instant);
        return;
    }
    // Howard Hinnant's civil_from_days, counting from 1970-01-01.
    const long z = split->days + 719'468;
    const long era = (z >= 0 ? z : z - 146'096) / 146'097;
    const long dayOfEra = z - era * 146'097;
    const long yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36'524 - dayOfEra / 146'096) / 365;
    const long dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    const long shifted = (5 * dayOfYear + 2) / 153;
    const long day = dayOfYear - (153 * shifted + 2) / 5 + 1;
    const long month = shifted < 10 ? shifted + 3 : shifted - 9;
    const long year = yearOfEra + era * 400 + (month <= 2 ? 1 : 0);
    const long seconds = split->milliseconds / 1000;
    // The years 1900 to 9999 have four digits.
    char text[] = "0000-00-00T00:00:00Z";
    const auto put = [&text](size_t at, long value, size_t digits) {
        for (size_t index = digits; index > 0; --index, value /= 10) text[at + index - 1] = static_cast<char>('0' + value % 10);
    };
    put(0, year, 4);
    put(5, month, 2);
    put(8, day, 2);
    put(11, seconds / 3600, 2);
    put(14, seconds / 60 % 60, 2);
    put(17, seconds % 60, 2);
    out.append(text, sizeof text - 1);
}

}  // namespace brantle
