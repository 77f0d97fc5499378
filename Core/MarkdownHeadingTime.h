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

// Formats record start times as "yyyy-MM-dd HH:mm:ss XXX" in each record's zone (UTC when
// the identifier names none), for the headings of one daily file.
//
// A full ICU format costs about 3 µs, more than writing the rest of a record. Records of a
// file mostly share a day and a zone, so the date and the offset text are taken from ICU
// once per local day and offset, and only the time of day is filled in for the others. The
// output is identical to formatting each time with ICU.
class MarkdownHeadingTime {
public:
    MarkdownHeadingTime();
    ~MarkdownHeadingTime();
    MarkdownHeadingTime(const MarkdownHeadingTime&) = delete;
    MarkdownHeadingTime& operator=(const MarkdownHeadingTime&) = delete;

    void append(std::string& out, Instant instant, std::string_view timeZoneID);

    static constexpr std::string_view kPattern = "yyyy-MM-dd HH:mm:ss XXX";

private:
    void useZone(std::string_view timeZoneID);

    std::string zoneID_;
    bool hasZone_ = false;
    std::unique_ptr<icu::TimeZone> zone_;

    // The local day last formatted by ICU, in local milliseconds since the Unix epoch.
    bool hasDay_ = false;
    double dayStart_ = 0;
    int32_t offset_ = 0;
    std::string date_;        // "yyyy-MM-dd" of that day
    std::string offsetText_;  // "+08:00" or "Z"
};

}  // namespace brantle
