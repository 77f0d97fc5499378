#include "TimeZones.h"

#include <unicode/locid.h>
#include <unicode/smpdtfmt.h>
#include <unicode/timezone.h>

#include <map>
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

std::string formatInstant(Instant instant, std::string_view pattern, std::string_view timeZoneID) {
    std::unique_ptr<icu::TimeZone> zone = timeZoneNamed(timeZoneID);
    if (!zone) zone.reset(icu::TimeZone::getGMT()->clone());
    icu::UnicodeString out;
    cachedFormatter(pattern, *zone).format(icuDateFromInstant(instant), out);
    return utf8(out);
}

std::string iso8601UTC(Instant instant) {
    return formatInstant(instant, "yyyy-MM-dd'T'HH:mm:ss'Z'", "UTC");
}

}  // namespace brantle
