#include <QAccessible>
#include <QLabel>
#include <QPushButton>
#include <QTest>

#include <unicode/locid.h>

#include "DesktopTestSupport.h"
#include "Kelvora/Views/BarChart.h"
#include "Kelvora/Views/JournalDate.h"
#include "Kelvora/Views/RecordsView.h"
#include "Kelvora/Views/Sidebar.h"
#include "Kelvora/Views/StatisticsApplicationRow.h"
#include "Kelvora/Views/StatisticsFigures.h"
#include "Kelvora/Views/StatisticsView.h"

namespace brantle {
namespace {

const AppIdentity kEditor{"Text Editor", "org.gnome.TextEditor"};
const AppIdentity kMail{"Evolution", "org.gnome.Evolution"};

InputRecord recordIn(const std::string& day, const AppIdentity& app, std::vector<TextRun> runs) {
    InputRecord record = testing::recordOn(day, 3600, "");
    record.app = app;
    record.runs = std::move(runs);
    return record;
}

InputRecord typed(const std::string& day, const AppIdentity& app, const std::string& text) {
    return recordIn(day, app, {TextRun{text, TextOrigin::input}});
}

TEST(StatisticsFiguresTest, ChartRangeIsAtLeastTen) {
    struct Case {
        std::vector<size_t> values;
        size_t upper;
    } const cases[] = {{{0, 0, 0, 0, 0, 0, 0}, 10}, {{7, 1, 0, 0, 0, 0, 0}, 10}, {{0, 10, 0}, 10},
                       {{0, 11, 0}, 11}, {{2345, 3, 0}, 2345}};
    for (const Case& test : cases) EXPECT_EQ(chartUpperBound(test.values), test.upper);
    EXPECT_DOUBLE_EQ(barHeight(5, 10, 140), 70);
    EXPECT_DOUBLE_EQ(barHeight(0, 10, 140), 0);
    EXPECT_DOUBLE_EQ(barHeight(2345, 2345, 140), 140);
}

TEST(StatisticsFiguresTest, TextsGroupWhereTheyShould) {
    EXPECT_EQ(groupedNumber(1234567), QStringLiteral("1,234,567"));
    EXPECT_EQ(applicationFigures(ApplicationTotal{kEditor, 12, 3456}), QStringLiteral("12 条 · 3,456 字"));
    EXPECT_EQ(pasteLine(1234), QStringLiteral("1234 条含粘贴内容"));
    EXPECT_EQ(applicationTooltip(kMail), QStringLiteral("查看Evolution的全部记录"));
    EXPECT_EQ(chartDayLabel("2024-05-01", "UTC"), QStringLiteral("5月1日"));
    EXPECT_EQ(chartDayLabel("2024-05-01", "Asia/Shanghai"), QStringLiteral("5月1日"));
    EXPECT_EQ(chartDayLabel("damaged", "UTC"), QStringLiteral("damaged"));
    EXPECT_EQ(barAccessibleValue(ChartBar{QStringLiteral("5月1日"), {}, 1234, true}), QStringLiteral("1234 字"));
    EXPECT_DOUBLE_EQ(rankShare(50, 200), 0.25);
    EXPECT_DOUBLE_EQ(rankShare(0, 0), 0);
}

class StatisticsViewTest : public testing::DesktopTest {
protected:
    StatisticsView& make(std::vector<InputRecord> records) {
        view = std::make_unique<StatisticsView>(icons, loop, [this](const std::string& id) { shown.push_back(id); });
        view->resize(900, 900);
        view->setRecords(RecordList(std::move(records)));
        view->show();
        return *view;
    }
    std::vector<QString> metrics() const {
        std::vector<QString> out;
        for (QLabel* label : view->metricValues()) out.push_back(label->text());
        return out;
    }
    std::vector<size_t> chartValues() const {
        std::vector<size_t> out;
        for (const ChartBar& bar : view->chart()->bars()) out.push_back(bar.value);
        return out;
    }
    ApplicationIconProvider icons{desktop};
    std::unique_ptr<StatisticsView> view;
    std::vector<std::string> shown;
};

TEST_F(StatisticsViewTest, NothingRecorded) {
    make({});
    EXPECT_EQ(metrics(), (std::vector<QString>{QStringLiteral("0"), QStringLiteral("0"), QStringLiteral("0"),
                                               QStringLiteral("0")}));
    EXPECT_EQ(chartValues(), std::vector<size_t>(7, 0));
    EXPECT_EQ(view->chart()->upperBound(), 10u);
    EXPECT_EQ(view->pasteLabel()->text(), QStringLiteral("0 条含粘贴内容"));
    EXPECT_TRUE(view->emptyText()->isVisible());
    EXPECT_TRUE(view->applicationRows().empty());
}

TEST_F(StatisticsViewTest, SevenDaysOrEverything) {
    // Today is 2024-05-01 (UTC): the seven days are 04-25 … 05-01.
    make({typed("2024-04-01", kEditor, std::string(2000, 'o')), typed("2024-04-25", kMail, "ab c\n"),
          typed("2024-05-01", kEditor, "👨‍👩‍👧 x"),
          recordIn("2024-05-01", kMail, {TextRun{"a", TextOrigin::input}, TextRun{"b", TextOrigin::paste}}),
          recordIn("2024-04-30", kMail, {TextRun{"?", TextOrigin::unconfirmed}})});
    EXPECT_EQ(metrics(), (std::vector<QString>{QStringLiteral("11"), QStringLiteral("4"), QStringLiteral("2"),
                                               QStringLiteral("3")}));
    // "ab c" and a line break are 5; the family emoji is one character.
    EXPECT_EQ(chartValues(), (std::vector<size_t>{5, 0, 0, 0, 0, 1, 5}));
    EXPECT_EQ(view->chart()->bars().front().label, QStringLiteral("4月25日"));
    EXPECT_TRUE(view->chart()->bars().back().highlighted);
    EXPECT_FALSE(view->chart()->bars().front().highlighted);
    // Unconfirmed runs count as characters, not as pastes.
    EXPECT_EQ(view->pasteLabel()->text(), QStringLiteral("1 条含粘贴内容"));

    view->allButton()->click();
    EXPECT_FALSE(view->weekOnly());
    EXPECT_EQ(metrics(), (std::vector<QString>{QStringLiteral("2,011"), QStringLiteral("5"), QStringLiteral("2"),
                                               QStringLiteral("4")}));
    // The chart always shows the last seven days.
    EXPECT_EQ(chartValues(), (std::vector<size_t>{5, 0, 0, 0, 0, 1, 5}));
    ASSERT_EQ(view->applicationRows().size(), 2u);
    EXPECT_EQ(view->applicationRows()[0]->total().app.bundleID, kEditor.bundleID);
    EXPECT_DOUBLE_EQ(view->applicationRows()[0]->share(), 1.0);
}

TEST_F(StatisticsViewTest, ScreenReadersSeeEachBarWithItsDateAndCount) {
    make({typed("2024-04-25", kMail, "ab c\n"), typed("2024-05-01", kEditor, std::string(1234, 'x'))});
    QAccessibleInterface* chart = QAccessible::queryAccessibleInterface(view->chart());
    ASSERT_NE(chart, nullptr);
    EXPECT_EQ(chart->role(), QAccessible::Chart);
    ASSERT_EQ(chart->childCount(), 7);
    const std::vector<std::pair<int, QString>> expected{{0, QStringLiteral("5 字")}, {3, QStringLiteral("0 字")},
                                                        {6, QStringLiteral("1234 字")}};
    for (const auto& [index, value] : expected) {
        QAccessibleInterface* bar = chart->child(index);
        ASSERT_NE(bar, nullptr);
        EXPECT_EQ(bar->text(QAccessible::Name), view->chart()->bars()[static_cast<size_t>(index)].spokenLabel);
        EXPECT_EQ(bar->text(QAccessible::Value), value);
        EXPECT_EQ(chart->indexOfChild(bar), index);
        EXPECT_EQ(bar->parent(), chart);
    }
    EXPECT_EQ(chart->child(0)->text(QAccessible::Name),
              QString::fromStdString(JournalDate::monthDay("2024-04-25", icu::Locale::getDefault().getName(), "UTC")));
    // The tallest bar is found where it is drawn.
    const QRect today = chart->child(6)->rect();
    EXPECT_EQ(chart->childAt(today.center().x(), today.center().y()), chart->child(6));

    // A shorter chart drops the bars past its end.
    QAccessibleInterface* last = chart->child(6);
    view->chart()->setBars({ChartBar{QStringLiteral("a"), QStringLiteral("A"), 1, false},
                            ChartBar{QStringLiteral("b"), QStringLiteral("B"), 2, true}},
                           10);
    EXPECT_EQ(chart->childCount(), 2);
    EXPECT_FALSE(last->isValid());
    EXPECT_EQ(chart->indexOfChild(last), -1);
    EXPECT_EQ(chart->child(1)->text(QAccessible::Name), QStringLiteral("B"));
    EXPECT_EQ(chart->child(1)->text(QAccessible::Value), QStringLiteral("2 字"));
}

TEST(JournalDateTest, MonthAndDayInAnyLocale) {
    struct Case {
        const char* day;
        const char* locale;
        const char* label;
    } const cases[] = {{"2024-05-01", "zh_CN", "5月1日"}, {"2024-05-01", "en_GB", "1 May"},
                       {"2024-12-31", "en_US", "Dec 31"}, {"2024-05-01", "de_DE", "1. Mai"},
                       {"not a day", "en_GB", "not a day"}};
    for (const Case& test : cases) {
        EXPECT_EQ(JournalDate::monthDay(test.day, test.locale, "Asia/Shanghai"), test.label) << test.locale;
    }
}

TEST_F(StatisticsViewTest, OlderRecordsOnlyLookLikeNothingThisWeek) {
    make({typed("2024-04-01", kEditor, "old"), typed("2024-04-24", kMail, "older than a week")});
    EXPECT_EQ(metrics()[1], QStringLiteral("0"));
    EXPECT_TRUE(view->emptyText()->isVisible());
    view->allButton()->click();
    EXPECT_EQ(metrics()[1], QStringLiteral("2"));
    EXPECT_FALSE(view->emptyText()->isVisible());
    EXPECT_EQ(chartValues(), std::vector<size_t>(7, 0));
}

TEST_F(StatisticsViewTest, ApplicationsGroupByIdentifierAndClicksPassIt) {
    make({typed("2024-05-01", AppIdentity{"Mail (first)", kMail.bundleID}, "12345"),
          typed("2024-05-01", kMail, "1234567890"), typed("2024-04-30", kEditor, "123")});
    ASSERT_EQ(view->applicationRows().size(), 2u);
    StatisticsApplicationRow* mail = view->applicationRows()[0];
    EXPECT_EQ(mail->total().app.name, "Mail (first)");
    EXPECT_EQ(mail->total().recordCount, 2u);
    EXPECT_EQ(mail->total().characters, 15u);
    EXPECT_EQ(mail->toolTip(), QStringLiteral("查看Mail (first)的全部记录"));
    EXPECT_DOUBLE_EQ(view->applicationRows()[1]->share(), 3.0 / 15.0);
    QTest::mouseClick(view->applicationRows()[1], Qt::LeftButton);
    QTest::mouseClick(mail, Qt::LeftButton);
    EXPECT_EQ(shown, (std::vector<std::string>{kEditor.bundleID, kMail.bundleID}));
}

TEST_F(StatisticsViewTest, DayKeysFromAnotherZoneCountOnlyWhenTheyMatch) {
    // A record whose stored day is tomorrow's key (typed further east) is outside the seven days.
    make({typed("2024-05-02", kEditor, "from Tokyo"), typed("2024-05-01", kEditor, "here")});
    EXPECT_EQ(metrics()[1], QStringLiteral("1"));
}

TEST_F(StatisticsViewTest, ChartDrawsTodaysBarInTheAccentColour) {
    make({typed("2024-04-30", kEditor, "12345"), typed("2024-05-01", kEditor, "1234567890")});
    settle();
    ASSERT_GT(view->chart()->width(), 300);
    const QImage image = view->chart()->grab().toImage();
    const ThemeColors& colors = themeColors(Appearance::light);
    const QPoint today = view->chart()->barRect(6).center().toPoint();
    const QPoint yesterday = view->chart()->barRect(5).center().toPoint();
    EXPECT_EQ(image.pixelColor(today * image.devicePixelRatio()).rgb(), colors.journalAccent.rgb());
    EXPECT_EQ(image.pixelColor(yesterday * image.devicePixelRatio()).rgb(), colors.journalTint.rgb());
    EXPECT_NEAR(view->chart()->barRect(5).height() * 2, view->chart()->barRect(6).height(), 0.01);
}

TEST_F(StatisticsViewTest, PickingAnApplicationShowsItsRecordsOfEveryDay) {
    launch();
    writeRecord("note", u"first note");
    writeRecord("mail", u"a message");
    writeRecord("note", u"second note");
    RecordsView& records = DesktopTest::view();
    records.sidebar()->statisticsRow()->click();
    StatisticsView* statistics = records.statisticsView();
    ASSERT_TRUE(statistics->isVisibleTo(&records));
    EXPECT_EQ(statistics->metricValues()[1]->text(), QStringLiteral("3"));
    statistics->allButton()->click();
    ASSERT_EQ(statistics->applicationRows().size(), 2u);
    const std::string editor = statistics->applicationRows()[0]->total().app.bundleID;
    QTest::mouseClick(statistics->applicationRows()[0], Qt::LeftButton);
    settle();
    EXPECT_FALSE(records.state().reviewing);
    EXPECT_EQ(records.state().day, std::nullopt);
    EXPECT_EQ(records.state().appID, editor);
    EXPECT_EQ(records.content().recordCount, 2u);
    // The next visit starts on the last seven days again.
    records.sidebar()->statisticsRow()->click();
    EXPECT_TRUE(statistics->weekOnly());
}

}  // namespace
}  // namespace brantle
