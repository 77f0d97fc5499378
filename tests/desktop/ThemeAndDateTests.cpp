#include <gtest/gtest.h>

#include <QApplication>
#include <QGlyphRun>
#include <QPalette>
#include <QRawFont>
#include <QTextLayout>

#include "Core/TimeZones.h"
#include "DesktopTestSupport.h"
#include "Kelvora/Views/JournalDate.h"
#include "Kelvora/Views/RecordsBrowser.h"
#include "Kelvora/Views/Theme.h"

namespace brantle {
namespace {

constexpr Instant kMay2024 = 736257600.0;  // 2024-05-01 12:00:00 UTC

TEST(JournalDate, TitlesInChinese) {
    struct Case {
        const char* day;
        bool weekday;
        const char* expected;
    };
    const Case cases[] = {
        {"2024-03-05", false, "3月5日"},
        {"2024-03-05", true, "3月5日星期二"},
        {"2023-03-05", false, "2023年3月5日"},
        {"2023-03-05", true, "2023年3月5日星期日"},
        {"2024-13-40", false, "2024-13-40"},  // damaged keys stay as they are
        {"not a day", true, "not a day"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(JournalDate::title(c.day, c.weekday, kMay2024, "Asia/Shanghai"), c.expected) << c.day;
    }
    EXPECT_EQ(JournalDate::weekdayLabel("2024-03-05", "UTC"), "星期二");
    EXPECT_FALSE(JournalDate::weekdayLabel("2024-02-30", "UTC").has_value());
}

TEST(JournalDate, TimeLabelUsesTheRecordsZone) {
    InputRecord record;
    record.startedAt = kMay2024 + 3600 + 7 * 60;  // 13:07 UTC = 21:07 in Shanghai
    record.timeZoneID = "Asia/Shanghai";
    EXPECT_EQ(JournalDate::timeLabel(record, "Europe/Berlin"), "21:07");
    record.timeZoneID = "Mars/Olympus";
    EXPECT_EQ(JournalDate::timeLabel(record, "Europe/Berlin"), "15:07");
    record.startedAt = kMay2024 - 12 * 3600 + 5 * 60;  // 00:05 UTC
    record.timeZoneID = "UTC";
    EXPECT_EQ(JournalDate::timeLabel(record, "UTC"), "00:05");
}

TEST(JournalDate, YesterdayAndDayRowTitles) {
    EXPECT_EQ(yesterdayKey(kMay2024, "UTC"), "2024-04-30");
    EXPECT_EQ(yesterdayKey(kMay2024 - 12 * 3600 + 60, "Asia/Shanghai"), "2024-04-30");
    EXPECT_EQ(dayRowTitle("2024-05-01", "2024-05-01", "2024-04-30", kMay2024, "UTC"), QStringLiteral("今天"));
    EXPECT_EQ(dayRowTitle("2024-04-30", "2024-05-01", "2024-04-30", kMay2024, "UTC"), QStringLiteral("昨天"));
    EXPECT_EQ(dayRowTitle("2024-04-29", "2024-05-01", "2024-04-30", kMay2024, "UTC"), QStringLiteral("4月29日"));
}

TEST(Theme, HeadingsOfDigitsAndChineseAreDrawnInOneWeight) {
    testing::ensureApplication();
    for (const QFont::Weight weight : {QFont::Normal, QFont::Medium, QFont::DemiBold, QFont::Bold}) {
        QTextLayout layout(QStringLiteral("12月16日 星期三 Brantle"), sized(QApplication::font(), 29, weight));
        layout.beginLayout();
        layout.createLine();
        layout.endLayout();
        const QList<QGlyphRun> runs = layout.glyphRuns();
        ASSERT_FALSE(runs.isEmpty());
        for (const QGlyphRun& run : runs) {
            EXPECT_EQ(run.rawFont().weight(), runs.front().rawFont().weight())
                << weight << " " << run.rawFont().familyName().toStdString() << " and "
                << runs.front().rawFont().familyName().toStdString();
        }
    }
}

TEST(Theme, LightAndDarkValues) {
    EXPECT_EQ(themeColors(Appearance::light).journalPaper, QColor(250, 249, 245));
    EXPECT_EQ(themeColors(Appearance::dark).journalPaper, QColor(25, 31, 30));
    EXPECT_EQ(themeColors(Appearance::light).journalTint, QColor(18, 98, 86));
    EXPECT_EQ(themeColors(Appearance::dark).journalAccent, QColor(255, 165, 120));
    EXPECT_EQ(themeColors(Appearance::dark).sidebarColor, QColor(16, 47, 44));
    EXPECT_EQ(sidebarText().name(), QStringLiteral("#c7dbd4"));

    QPalette dark;
    dark.setColor(QPalette::Window, QColor(30, 30, 30));
    dark.setColor(QPalette::WindowText, QColor(230, 230, 230));
    EXPECT_EQ(appearanceOf(dark), Appearance::dark);
    QPalette light;
    light.setColor(QPalette::Window, QColor(240, 240, 240));
    light.setColor(QPalette::WindowText, Qt::black);
    EXPECT_EQ(appearanceOf(light), Appearance::light);
    QPalette undecided;
    undecided.setColor(QPalette::Window, Qt::gray);
    undecided.setColor(QPalette::WindowText, Qt::gray);
    EXPECT_EQ(appearanceOf(undecided), Appearance::light) << "no match means light";
}

}  // namespace
}  // namespace brantle
