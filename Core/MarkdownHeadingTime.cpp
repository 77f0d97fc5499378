#include "MarkdownHeadingTime.h"

#include <unicode/timezone.h>

#include <array>
#include <cmath>

#include "TimeZones.h"

namespace brantle {

namespace {

constexpr double kMillisecondsPerDay = 86400000.0;
// ICU clamps dates millions of years away; the shortcut is kept to the years around ours.
constexpr double kShortcutRange = 1e14;

void appendTwoDigits(std::string& out, int64_t value) {
    out += static_cast<char>('0' + value / 10);
    out += static_cast<char>('0' + value % 10);
}

}  // namespace

MarkdownHeadingTime::MarkdownHeadingTime() = default;
MarkdownHeadingTime::~MarkdownHeadingTime() = default;

void MarkdownHeadingTime::useZone(std::string_view timeZoneID) {
    if (hasZone_ && timeZoneID == zoneID_) return;
    zoneID_ = timeZoneID;
    hasZone_ = true;
    hasDay_ = false;
    zone_ = timeZoneNamed(timeZoneID);
    if (!zone_) zone_.reset(icu::TimeZone::getGMT()->clone());
}

void MarkdownHeadingTime::append(std::string& out, Instant instant, std::string_view timeZoneID) {
    useZone(timeZoneID);
    const double date = icuDateFromInstant(instant);
    UErrorCode status = U_ZERO_ERROR;
    int32_t rawOffset = 0;
    int32_t dstOffset = 0;
    zone_->getOffset(date, false, rawOffset, dstOffset, status);
    const int32_t offset = rawOffset + dstOffset;
    // The same arithmetic as ICU's calendar: local milliseconds, floored into days.
    const double local = date + offset;
    const double millisecondsInDay = local - dayStart_;
    if (U_SUCCESS(status) && hasDay_ && offset == offset_ &&
        millisecondsInDay >= 0 && millisecondsInDay < kMillisecondsPerDay) {
        const auto seconds = static_cast<int64_t>(std::floor(millisecondsInDay)) / 1000;
        out += date_;
        out += ' ';
        appendTwoDigits(out, seconds / 3600);
        out += ':';
        appendTwoDigits(out, seconds / 60 % 60);
        out += ':';
        appendTwoDigits(out, seconds % 60);
        out += ' ';
        out += offsetText_;
        return;
    }

    const std::string formatted = formatInstant(instant, kPattern, timeZoneID);
    out += formatted;
    const size_t firstSpace = formatted.find(' ');
    const size_t lastSpace = formatted.rfind(' ');
    hasDay_ = U_SUCCESS(status) && std::fabs(local) < kShortcutRange && firstSpace != std::string::npos &&
              lastSpace != firstSpace;
    if (hasDay_) {
        dayStart_ = std::floor(local / kMillisecondsPerDay) * kMillisecondsPerDay;
        offset_ = offset;
        date_ = formatted.substr(0, firstSpace);
        offsetText_ = formatted.substr(lastSpace + 1);
    }
}

}  // namespace brantle
