#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QDateEdit>
#include <QStyle>
#include <QStyleFactory>
#include <QStyleOptionButton>
#include <QGlyphRun>
#include <QPalette>
#include <QRawFont>
#include <QTextLayout>
#include <QVBoxLayout>

#include <cmath>
#include <memory>

#include "Core/TimeZones.h"
#include "DesktopTestSupport.h"
#include "Kelvora/Views/JournalDate.h"
#include "Kelvora/Views/JournalStyle.h"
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
    // Titles are kept within a minute; the last minute of a year and the first of the next
    // still title the year's last day each in their own way.
    const Instant lastMinuteOf2024 = 757353570.0;  // 2024-12-31 23:59:30 in Shanghai
    EXPECT_EQ(JournalDate::title("2024-12-31", false, lastMinuteOf2024, "Asia/Shanghai"), "12月31日");
    EXPECT_EQ(JournalDate::title("2024-12-31", false, lastMinuteOf2024 + 40, "Asia/Shanghai"), "2024年12月31日");
    EXPECT_EQ(JournalDate::title("2024-12-31", false, lastMinuteOf2024 + 40, "UTC"), "12月31日");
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

// WCAG contrast ratio of two colours.
double contrast(const QColor& a, const QColor& b) {
    const auto luminance = [](const QColor& color) {
        const auto channel = [](double value) {
            return value <= 0.03928 ? value / 12.92 : std::pow((value + 0.055) / 1.055, 2.4);
        };
        return 0.2126 * channel(color.redF()) + 0.7152 * channel(color.greenF()) + 0.0722 * channel(color.blueF());
    };
    const double la = luminance(a) + 0.05;
    const double lb = luminance(b) + 0.05;
    return std::max(la, lb) / std::min(la, lb);
}

TEST(Theme, TextAndIconsOnTheTintAreReadableInBothAppearances) {
    for (const Appearance appearance : {Appearance::light, Appearance::dark}) {
        const ThemeColors& colors = themeColors(appearance);
        EXPECT_GE(contrast(onTint(colors), colors.journalTint), 4.5) << (appearance == Appearance::dark);
    }
}

// The largest contrast between the window's colour and any pixel of `area` in `image`.
double strongestEdge(const QImage& image, const QRect& area, const QColor& window) {
    double strongest = 1.0;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) strongest = std::max(strongest, contrast(image.pixelColor(x, y), window));
    }
    return strongest;
}

TEST(Theme, UntickedCheckBoxesAndDateFieldsStandOutInFusionDark) {
    testing::ensureApplication();
    const std::unique_ptr<QStyle> fusion(new JournalStyle(QStyleFactory::create(QStringLiteral("Fusion"))));
    const QPalette dark = darkDesktopPalette(fusion->standardPalette());
    EXPECT_EQ(appearanceOf(dark), Appearance::dark);
    for (const qreal ratio : {1.0, 2.0}) {
        QWidget host;
        host.setStyle(fusion.get());
        host.setPalette(dark);
        host.setAutoFillBackground(true);
        auto* box = new QCheckBox(QStringLiteral("不记录"), &host);
        auto* date = new QDateEdit(&host);
        for (QWidget* child : {static_cast<QWidget*>(box), static_cast<QWidget*>(date)}) child->setStyle(fusion.get());
        auto* column = new QVBoxLayout(&host);
        column->addWidget(box);
        column->addWidget(date);
        host.resize(200, 90);
        host.ensurePolished();
        host.layout()->activate();
        QPixmap pixmap(host.size() * ratio);
        pixmap.setDevicePixelRatio(ratio);
        host.render(&pixmap);
        const QImage image = pixmap.toImage();
        const QColor window = dark.color(QPalette::Window);

        QStyleOptionButton option;
        option.initFrom(box);
        const QRect indicator = fusion->subElementRect(QStyle::SE_CheckBoxIndicator, &option, box).translated(box->pos());
        const QRect indicatorPixels(indicator.topLeft() * ratio, indicator.size() * ratio);
        EXPECT_GE(strongestEdge(image, indicatorPixels, window), 1.6) << "check box at " << ratio;
        // The field's top edge, away from its text and arrows.
        const QRect field = date->geometry();
        const QRect topEdge(QPoint(field.left() + field.width() / 4, field.top()) * ratio, QSize(field.width() / 2, 1) * ratio);
        EXPECT_GE(strongestEdge(image, topEdge, window), 1.6) << "date field at " << ratio;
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
