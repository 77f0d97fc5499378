#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "Core/InputRecord.h"

namespace brantle::JournalDate {

// The start of the day a "yyyy-MM-dd" key names, in the given zone (POSIX locale, Gregorian
// calendar, strict); nothing for a key that is not such a date.
std::optional<Instant> parse(std::string_view day, const std::string& timeZoneID);

// The day's title in Chinese: "3月5日", "2023年3月5日" outside the year of `now`, with the full
// weekday when asked ("3月5日星期二"). A key that is not a date comes back unchanged.
std::string title(std::string_view day, bool weekday, Instant now, const std::string& timeZoneID);

// The day as abbreviated month and day in a locale ("5月1日" in zh_CN, "1 May" in en_GB); a key
// that is not a date comes back unchanged.
std::string monthDay(std::string_view day, const char* locale, const std::string& timeZoneID);

// "星期二" for a day key; nothing when the key is not a date.
std::optional<std::string> weekdayLabel(std::string_view day, const std::string& timeZoneID);

// The record's start as 24-hour hours and minutes ("09:05", en_GB) in its own zone, or in the
// current zone when its identifier names none.
std::string timeLabel(const InputRecord& record, const std::string& currentTimeZoneID);

}  // namespace brantle::JournalDate
