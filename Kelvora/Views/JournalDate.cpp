#include "Kelvora/Views/JournalDate.h"

#include <cmath>
#include <map>
#include <memory>

#include <unicode/calendar.h>
#include <unicode/dtptngen.h>
#include <unicode/smpdtfmt.h>
#include <unicode/timezone.h>

#include "Core/TimeZones.h"

namespace brantle::JournalDate {

namespace {

std::unique_ptr<icu::TimeZone> zoneFor(const std::string& identifier, const std::string& fallback) {
    if (auto zone = timeZoneNamed(identifier)) return zone;
    if (auto zone = timeZoneNamed(fallback)) return zone;
    return std::unique_ptr<icu::TimeZone>(icu::TimeZone::createDefault());
}

// Formatters are costly to make and used for every row on screen: one per thread, locale,
// skeleton (or pattern) and zone.
icu::SimpleDateFormat* formatter(const char* locale, std::string_view skeleton, bool isPattern,
                                 const std::string& timeZoneID) {
    thread_local std::map<std::string, std::unique_ptr<icu::SimpleDateFormat>> cache;
    std::string key = std::string(locale) + '|' + std::string(skeleton) + '|' + timeZoneID;
    if (auto found = cache.find(key); found != cache.end()) return found->second.get();

    UErrorCode status = U_ZERO_ERROR;
    const icu::Locale icuLocale(locale);
    icu::UnicodeString pattern = icu::UnicodeString::fromUTF8(icu::StringPiece(skeleton.data(), static_cast<int32_t>(skeleton.size())));
    if (!isPattern) {
        std::unique_ptr<icu::DateTimePatternGenerator> generator(
            icu::DateTimePatternGenerator::createInstance(icuLocale, status));
        if (U_FAILURE(status)) return nullptr;
        pattern = generator->getBestPattern(pattern, status);
        if (U_FAILURE(status)) return nullptr;
    }
    auto format = std::make_unique<icu::SimpleDateFormat>(pattern, icuLocale, status);
    if (U_FAILURE(status)) return nullptr;
    format->adoptTimeZone(zoneFor(timeZoneID, timeZoneID).release());
    format->setLenient(false);
    return cache.emplace(std::move(key), std::move(format)).first->second.get();
}

std::string utf8(const icu::UnicodeString& text) {
    std::string out;
    text.toUTF8String(out);
    return out;
}

std::string format(Instant instant, const char* locale, std::string_view skeleton, const std::string& zoneID) {
    icu::SimpleDateFormat* formatter = JournalDate::formatter(locale, skeleton, false, zoneID);
    if (!formatter) return {};
    icu::UnicodeString out;
    formatter->format(icuDateFromInstant(instant), out);
    return utf8(out);
}

int yearOf(Instant instant, const std::string& zoneID) {
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::Calendar> calendar(icu::Calendar::createInstance(zoneFor(zoneID, zoneID).release(), status));
    if (U_FAILURE(status)) return 0;
    calendar->setTime(icuDateFromInstant(instant), status);
    return calendar->get(UCAL_YEAR, status);
}

}  // namespace

std::optional<Instant> parse(std::string_view day, const std::string& timeZoneID) {
    icu::SimpleDateFormat* parser = formatter("en_US_POSIX", "yyyy-MM-dd", true, timeZoneID);
    if (!parser) return std::nullopt;
    const icu::UnicodeString text =
        icu::UnicodeString::fromUTF8(icu::StringPiece(day.data(), static_cast<int32_t>(day.size())));
    icu::ParsePosition position(0);
    const UDate date = parser->parse(text, position);
    if (position.getErrorIndex() >= 0 || position.getIndex() != text.length()) return std::nullopt;
    return instantFromICUDate(date);
}

std::string title(std::string_view day, bool weekday, Instant now, const std::string& timeZoneID) {
    // Lists draw these titles on every redraw. A title depends on `now` only through its year,
    // which changes at a local midnight, a whole minute: the titles made within one minute of
    // one zone are kept.
    thread_local struct {
        std::string zone;
        double minute = -1;
        std::map<std::pair<std::string, bool>, std::string, std::less<>> titles;
    } made;
    const double minute = std::floor(now / 60.0);
    if (minute != made.minute || timeZoneID != made.zone) {
        made.titles.clear();
        made.minute = minute;
        made.zone = timeZoneID;
    }
    auto key = std::make_pair(std::string(day), weekday);
    if (const auto found = made.titles.find(key); found != made.titles.end()) return found->second;
    const std::optional<Instant> date = parse(day, timeZoneID);
    if (!date) return std::string(day);
    std::string skeleton = yearOf(*date, timeZoneID) == yearOf(now, timeZoneID) ? "MMMd" : "yMMMd";
    if (weekday) skeleton += "EEEE";
    std::string shown = format(*date, "zh_CN", skeleton, timeZoneID);
    made.titles.emplace(std::move(key), shown);
    return shown;
}

std::string monthDay(std::string_view day, const char* locale, const std::string& timeZoneID) {
    const std::optional<Instant> date = parse(day, timeZoneID);
    if (!date) return std::string(day);
    const std::string label = format(*date, locale, "MMMd", timeZoneID);
    return label.empty() ? std::string(day) : label;
}

std::optional<std::string> weekdayLabel(std::string_view day, const std::string& timeZoneID) {
    const std::optional<Instant> date = parse(day, timeZoneID);
    if (!date) return std::nullopt;
    return format(*date, "zh_CN", "EEEE", timeZoneID);
}

std::string timeLabel(const InputRecord& record, const std::string& currentTimeZoneID) {
    const std::string& zone = timeZoneNamed(record.timeZoneID) ? record.timeZoneID : currentTimeZoneID;
    return format(record.startedAt, "en_GB", "Hm", zone);
}

}  // namespace brantle::JournalDate
