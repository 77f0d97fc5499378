#include "Platform/Controller/DemoRecords.h"

#include <unicode/gregocal.h>
#include <unicode/timezone.h>

#include <algorithm>
#include <array>

#include "Core/TimeZones.h"

namespace brantle {

namespace {

struct SampleEntry {
    int hour;
    int minute;
    size_t app;
    const char* text;
};

const std::array<AppIdentity, 5> kSampleApps{{
    {"备忘录", "com.apple.Notes"},
    {"微信", "com.tencent.xinWeChat"},
    {"Safari 浏览器", "com.apple.Safari"},
    {"WPS 笔记", "cn.kdocs.ai-note"},
    {"邮件", "com.apple.mail"},
}};

// From the latest to the earliest time of day.
const std::array<SampleEntry, 8> kSampleEntries{{
    {19, 42, 0, "沿着河边走回家，发现桥下新开了一间旧书店。窗边只放了一张椅子，刚好能看见对岸的落日。"},
    {17, 26, 1, "周六早上九点，老车站门口见。我带相机，你带上次那本地图吧。"},
    {16, 15, 2, "冬天拍照，日落前多久的光线最柔和？"},
    {14, 8, 3, "城市散步计划\n从老车站出发，穿过菜市场，在河边吃午饭。留一点时间给临时想去的小巷。"},
    {11, 33, 4, "第一版照片已经整理好了，挑了几张清晨的街景。等周末再补一组傍晚的。"},
    {10, 2, 0, "把相册按每次散步的路线来整理，翻到照片就能想起那天走过的路。"},
    {9, 18, 2, "老车站附近有哪些独立书店？"},
    {8, 5, 1, "早上好，今天天晴了。"},
}};

// Records on today, yesterday, … thirteen days ago.
constexpr std::array<size_t, 14> kRecordsPerDay{8, 5, 3, 7, 4, 6, 2, 5, 7, 3, 4, 6, 5, 2};

constexpr size_t kPastedApp = 3;

}  // namespace

std::vector<InputRecord> demoRecords(Instant now, const std::string& timeZoneID) {
    const std::unique_ptr<icu::TimeZone> zone = timeZoneOrCurrent(timeZoneID);
    UErrorCode status = U_ZERO_ERROR;
    icu::GregorianCalendar calendar(zone->clone(), status);
    // A local time that does not exist (a daylight-saving gap) becomes the next one that does.
    calendar.setSkippedWallTimeOption(UCAL_WALLTIME_NEXT_VALID);

    std::vector<InputRecord> records;
    for (size_t offset = 0; offset < kRecordsPerDay.size(); ++offset) {
        calendar.setTime(icuDateFromInstant(now), status);
        calendar.add(UCAL_DATE, -static_cast<int32_t>(offset), status);
        const size_t count = kRecordsPerDay[offset];
        for (size_t entry = kSampleEntries.size() - count; entry < kSampleEntries.size(); ++entry) {
            const SampleEntry& sample = kSampleEntries[entry];
            calendar.set(UCAL_HOUR_OF_DAY, sample.hour);
            calendar.set(UCAL_MINUTE, sample.minute);
            calendar.set(UCAL_SECOND, 0);
            calendar.set(UCAL_MILLISECOND, 0);
            const Instant startedAt = instantFromICUDate(calendar.getTime(status));
            const TextOrigin origin = sample.app == kPastedApp ? TextOrigin::paste : TextOrigin::input;
            records.push_back(InputRecord::make(Uuid::random(), startedAt, std::nullopt, std::nullopt, timeZoneID,
                                                kSampleApps[sample.app], {TextRun{sample.text, origin}}, true));
        }
    }
    std::reverse(records.begin(), records.end());
    return records;
}

}  // namespace brantle
