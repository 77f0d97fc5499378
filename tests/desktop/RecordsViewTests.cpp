#include <algorithm>

#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QStyledItemDelegate>
#include <QTest>
#include <QToolButton>
#include <QToolTip>
#include <QWheelEvent>

#include "DesktopTestSupport.h"
#include "Kelvora/App/RecorderMenu.h"
#include "Kelvora/Views/Banners.h"
#include "Kelvora/Views/DayList.h"
#include "Kelvora/Views/EmptyState.h"
#include "Kelvora/Views/JournalDate.h"
#include "Kelvora/Views/RecordsView.h"
#include "Kelvora/Views/RecordsWindow.h"
#include "Kelvora/Views/Sidebar.h"
#include "Kelvora/Views/StatisticsView.h"
#include "Kelvora/Views/TimelineHeader.h"
#include "Kelvora/Views/TimelineView.h"
#include "Platform/Store/RecordStore.h"

namespace brantle {
namespace {

using testing::DesktopTest;

class RecordsViewTest : public DesktopTest {
protected:
    // Two records in Text Editor and one in Evolution, all today (2024-05-01).
    void launchWithRecords() {
        launch();
        writeRecord("note", u"早上好 morning");
        writeRecord("mail", u"Dear team, the café is open");
        writeRecord("note", u"第二条笔记");
        ASSERT_EQ(app->controller().records().size(), 3u);
    }
    static void answer(QMessageBox* dialog, const QString& button) {
        ASSERT_NE(dialog, nullptr);
        for (QAbstractButton* candidate : dialog->buttons()) {
            if (candidate->text() == button) {
                candidate->click();
                return;
            }
        }
        FAIL() << "no button " << button.toStdString();
    }
    QString title() { return view().header()->title()->text(); }
    QString counts() { return view().header()->countLine()->text(); }
    void search(const QString& text) { typeInto(view().sidebar()->searchField(), text); }
    QMenu* filterMenu() { return view().header()->filterMenu(); }
    void chooseFilter(const QString& name) {
        for (QAction* action : filterMenu()->actions()) {
            if (action->text() == name) {
                action->trigger();
                return;
            }
        }
        FAIL() << "no filter entry " << name.toStdString();
    }
};

TEST_F(RecordsViewTest, NoRecordsAtAll) {
    launch();
    EXPECT_EQ(view().sidebar()->dayList()->days().rowCount(), 1);
    EXPECT_EQ(view().sidebar()->dayList()->days().title(0), QStringLiteral("今天"));
    EXPECT_EQ(view().sidebar()->dayList()->days().day(0).count, 0u);
    EXPECT_EQ(title(), QStringLiteral("5月1日"));
    EXPECT_EQ(view().header()->weekday()->text(), QStringLiteral("星期三"));
    EXPECT_EQ(counts(), QStringLiteral("0 条记录  ·  0 字  ·  0 个应用"));
    EXPECT_FALSE(view().header()->exportButton()->isEnabled());
    EXPECT_FALSE(view().header()->moreButton()->isEnabled());
    EXPECT_TRUE(view().emptyState()->isVisibleTo(&view()));
    EXPECT_EQ(view().emptyState()->title()->text(), QStringLiteral("还没有记录"));
}

TEST_F(RecordsViewTest, EmptyStateFollowsPermissionPauseAndDemo) {
    struct Case {
        EmptyStateFacts facts;
        EmptyStateKind expected;
    };
    const Case cases[] = {
        {{true, false, true, false}, EmptyStateKind::noMatch},
        {{false, true, true, false}, EmptyStateKind::paused},
        {{false, true, false, false}, EmptyStateKind::noRecords},
        {{false, false, false, false}, EmptyStateKind::noAccessibility},
        {{false, false, true, true}, EmptyStateKind::noRecords},  // demo never asks for access
    };
    for (const Case& c : cases) {
        EXPECT_EQ(emptyStateKind(c.facts), c.expected)
            << c.facts.filtered << c.facts.accessibilityGranted << c.facts.isPaused << c.facts.isDemo;
    }
    EXPECT_EQ(emptyStateTexts(EmptyStateKind::paused).explanation,
              QStringLiteral("继续后，其他应用里的新输入会保存在这台电脑上。"));

    // In the window: pausing shows the paused state, whose button resumes.
    launch();
    app->controller().togglePause();
    settle();
    EXPECT_EQ(view().emptyState()->title()->text(), QStringLiteral("记录已暂停"));
    view().emptyState()->button()->click();
    settle();
    EXPECT_FALSE(app->controller().isPaused());
}

TEST_F(RecordsViewTest, TodayShowsItsRecordsNewestFirstWithCounts) {
    launchWithRecords();
    EXPECT_EQ(counts(), QStringLiteral("3 条记录  ·  43 字  ·  2 个应用"));
    TimelineModel& rows = view().timeline()->timelineModel();
    ASSERT_EQ(rows.rowCount(), 3) << "a single day has no day headers";
    EXPECT_EQ(rows.recordAt(0)->text(), "第二条笔记");
    EXPECT_EQ(rows.recordAt(2)->text(), "早上好 morning");
    EXPECT_EQ(view().sidebar()->dayList()->days().day(0).count, 3u);
}

TEST_F(RecordsViewTest, SearchingClearsDayAndFilterAndFindsChineseAndAccents) {
    launchWithRecords();
    chooseFilter(QStringLiteral("Evolution"));
    EXPECT_EQ(view().header()->filterButton()->text(), QStringLiteral("Evolution"));
    search(QStringLiteral("笔"));
    EXPECT_FALSE(view().state().day.has_value());
    EXPECT_EQ(view().state().appID, "");
    EXPECT_EQ(title(), QStringLiteral("搜索结果"));
    TimelineModel& rows = view().timeline()->timelineModel();
    ASSERT_EQ(rows.rowCount(), 2) << "a day header and the match";
    EXPECT_EQ(rows.headerAt(0), "2024-05-01");
    EXPECT_EQ(rows.recordAt(1)->text(), "第二条笔记");

    // Accents and case do not matter; the filter can be chosen again and stays while typing.
    view().sidebar()->searchField()->clear();
    search(QStringLiteral("CAFE"));
    EXPECT_EQ(view().content().recordCount, 1u);
    search(QStringLiteral(" "));
    EXPECT_EQ(view().content().recordCount, 1u) << "a trailing space is trimmed";
    chooseFilter(QStringLiteral("Text Editor"));
    EXPECT_EQ(view().content().recordCount, 0u);
    EXPECT_EQ(view().emptyState()->title()->text(), QStringLiteral("没有匹配的记录"));
    search(QStringLiteral("x"));
    EXPECT_EQ(view().state().appID, "org.gnome.TextEditor") << "later edits keep the filter";

    // "清除筛选" clears query and filter.
    view().emptyState()->button()->click();
    EXPECT_EQ(view().state().query, "");
    EXPECT_EQ(view().state().appID, "");
    EXPECT_EQ(view().content().recordCount, 3u);
}

TEST_F(RecordsViewTest, SpacesOnlyQueryCountsAsNoQueryButShowsTheClearButton) {
    launchWithRecords();
    search(QStringLiteral("   "));
    EXPECT_EQ(title(), QStringLiteral("全部记录"));
    EXPECT_EQ(view().content().recordCount, 3u);
    EXPECT_TRUE(view().sidebar()->clearSearchButton()->isVisibleTo(view().sidebar()));
    EXPECT_FALSE(view().sidebar()->focusSearchButton()->isVisibleTo(view().sidebar()));
    QTest::keyClick(view().sidebar()->searchField(), Qt::Key_Escape);
    EXPECT_EQ(view().state().query, "");
    EXPECT_TRUE(view().sidebar()->focusSearchButton()->isVisibleTo(view().sidebar()));
}

TEST_F(RecordsViewTest, DayHeaderAndNavigationEndTheSearch) {
    launchWithRecords();
    search(QStringLiteral("morning"));
    view().navigateTo(std::string("2024-05-01"));
    EXPECT_EQ(view().state().query, "");
    EXPECT_EQ(view().sidebar()->searchField()->text(), QString());
    EXPECT_EQ(title(), QStringLiteral("5月1日"));

    view().sidebar()->allRecordsRow()->click();
    EXPECT_EQ(title(), QStringLiteral("全部记录"));
    EXPECT_TRUE(view().sidebar()->allRecordsRow()->isSelected());
    view().sidebar()->statisticsRow()->click();
    EXPECT_TRUE(view().state().reviewing);
    EXPECT_TRUE(view().statisticsView()->isVisibleTo(&view()));
    search(QStringLiteral("a"));
    EXPECT_FALSE(view().state().reviewing) << "starting a search leaves the statistics";
}

TEST_F(RecordsViewTest, FilterFallsBackWhenItsApplicationIsDeletedFromTheDay) {
    launchWithRecords();
    chooseFilter(QStringLiteral("Evolution"));
    ASSERT_EQ(view().content().recordCount, 1u);
    view().header()->moreMenu()->actions().last()->trigger();  // "删除当前 1 条记录…"
    QMessageBox* dialog = view().deletionDialog();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->text(), QStringLiteral("永久删除 1 条记录？"));
    answer(dialog, QStringLiteral("删除"));
    settle();
    EXPECT_EQ(app->controller().records().size(), 2u);
    EXPECT_EQ(view().state().appID, "");
    EXPECT_EQ(view().header()->filterButton()->text(), QStringLiteral("所有应用"));
    EXPECT_EQ(view().content().recordCount, 2u);
}

TEST_F(RecordsViewTest, DeletionAsksWithTheRightCountAndCancelDeletesNothing) {
    launchWithRecords();
    chooseFilter(QStringLiteral("Text Editor"));
    EXPECT_EQ(view().header()->moreMenu()->actions().last()->text(), QStringLiteral("删除当前 2 条记录…"));
    EXPECT_EQ(view().header()->moreMenu()->actions().first()->text(), QStringLiteral("复制当前 2 条记录"));
    view().header()->moreMenu()->actions().last()->trigger();
    ASSERT_NE(view().deletionDialog(), nullptr);
    EXPECT_EQ(view().pendingDeletion().size(), 2u);
    answer(view().deletionDialog(), QStringLiteral("取消"));
    settle();
    EXPECT_TRUE(view().pendingDeletion().empty());
    EXPECT_EQ(app->controller().records().size(), 3u);

    // The record menu asks about that one record.
    QMenu* menu = view().timeline()->recordMenu(0);
    ASSERT_NE(menu, nullptr);
    menu->actions().first()->trigger();
    ASSERT_NE(view().deletionDialog(), nullptr);
    EXPECT_EQ(view().deletionDialog()->text(), QStringLiteral("永久删除 1 条记录？"));
    answer(view().deletionDialog(), QStringLiteral("取消"));
    settle();
    EXPECT_EQ(app->controller().records().size(), 3u);
}

TEST_F(RecordsViewTest, EnterOnTheDeletionQuestionKeepsTheRecords) {
    launchWithRecords();
    for (const Qt::Key key : {Qt::Key_Return, Qt::Key_Enter, Qt::Key_Escape}) {
        view().header()->moreMenu()->actions().last()->trigger();
        QMessageBox* dialog = view().deletionDialog();
        ASSERT_NE(dialog, nullptr);
        ASSERT_NE(dialog->defaultButton(), nullptr);
        EXPECT_EQ(dialog->defaultButton()->text(), QStringLiteral("取消"));
        QTest::keyClick(dialog, key);
        settle();
        EXPECT_EQ(view().deletionDialog(), nullptr) << key;
        EXPECT_EQ(app->controller().records().size(), 3u) << key;
    }
}

TEST_F(RecordsViewTest, TenThousandRefreshesLeaveNoObjectsBehind) {
    launchWithRecords();
    ASSERT_EQ(view().content().applications.size(), 2u);
    const std::string mail = view().content().applications.front().bundleID;
    // Every object of every window, the menu and the program object.
    const auto objectCount = [&] {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        qsizetype count = app->findChildren<QObject*>().size() + app->menu().findChildren<QObject*>().size() +
                          app->controllerSignals().findChildren<QObject*>().size();
        for (QWidget* window : QApplication::topLevelWidgets()) count += 1 + window->findChildren<QObject*>().size();
        return count;
    };
    const ControllerProperty changes[] = {ControllerProperty::records, ControllerProperty::currentApp,
                                          ControllerProperty::status, ControllerProperty::isRecording};
    const auto refresh = [&](int round) {
        // The filter alternates too, so the header's menus are rebuilt rather than kept.
        view().chooseApplication(round % 2 ? mail : std::string());
        Q_EMIT app->controllerSignals().changed(changes[round % 4]);
    };
    for (int round = 0; round < 4; ++round) refresh(round);
    const qsizetype before = objectCount();
    for (int round = 0; round < 10000; ++round) refresh(round);
    EXPECT_EQ(objectCount(), before);
    EXPECT_EQ(view().header()->filterMenu()->actions().size(), 4);  // the section and three choices

    view().showStatistics();
    for (int round = 0; round < 4; ++round) Q_EMIT app->controllerSignals().changed(changes[round % 4]);
    const qsizetype onStatistics = objectCount();
    for (int round = 0; round < 2000; ++round) {
        Q_EMIT app->controllerSignals().changed(changes[round % 4]);
        if (round % 100 == 0) QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    EXPECT_EQ(objectCount(), onStatistics);
}

TEST_F(RecordsViewTest, ARecordTallerThanTheViewReadsToItsEndAndStaysPutWhenASaveArrives) {
    launch();
    std::u16string text;
    while (text.size() < 20000) text += u"长记录里的一句话，读到最后。";
    text.resize(20000);
    writeRecord("note", text);
    ASSERT_EQ(app->controller().records().size(), 1u);
    const Uuid longID = app->controller().records()[0].id;
    TimelineView& timeline = *view().timeline();
    ASSERT_EQ(timeline.timelineModel().rowCount(), 1);
    const int viewportHeight = timeline.viewport()->height();
    const auto rectOf = [&](const Uuid& id) { return timeline.visualRect(timeline.timelineModel().index(timeline.timelineModel().rowOf(id))); };
    ASSERT_GT(rectOf(longID).height(), 5 * viewportHeight);

    // A wheel notch moves a few lines of text, not a whole record.
    QScrollBar* bar = timeline.verticalScrollBar();
    ASSERT_EQ(bar->value(), 0);
    QWheelEvent wheel(QPointF(50, 50), timeline.viewport()->mapToGlobal(QPointF(50, 50)), QPoint(), QPoint(0, -120),
                      Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(timeline.viewport(), &wheel);
    EXPECT_GT(bar->value(), 0);
    EXPECT_LT(bar->value(), viewportHeight / 2);
    EXPECT_EQ(rectOf(longID).top(), -bar->value());

    // Its last line can be brought into view.
    bar->setValue(bar->maximum());
    EXPECT_LE(rectOf(longID).bottom(), viewportHeight);
    EXPECT_GE(rectOf(longID).bottom(), viewportHeight - 2);

    // A save while reading the middle adds a record above it without moving the text.
    bar->setValue(bar->maximum() / 2);
    const int top = rectOf(longID).top();
    writeRecord("mail", u"a new message");
    ASSERT_EQ(timeline.timelineModel().rowCount(), 2);
    ASSERT_EQ(timeline.timelineModel().rowOf(longID), 1);
    EXPECT_EQ(rectOf(longID).top(), top);

    // At the top the list stays at the top, showing the newest record.
    bar->setValue(0);
    writeRecord("mail", u"another message");
    EXPECT_EQ(bar->value(), 0);
    EXPECT_EQ(timeline.indexAt(QPoint(10, 1)).row(), 0);
}

TEST_F(RecordsViewTest, TheTimelineWorksFromTheKeyboardAndExplainsItsButtons) {
    launchWithRecords();
    QWidget& window = app->recordsWindow();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    TimelineView& timeline = *view().timeline();
    timeline.setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(timeline.hasFocus());
    ASSERT_EQ(timeline.currentIndex().row(), 0);
    QTest::keyClick(&timeline, Qt::Key_Down);
    ASSERT_EQ(timeline.currentIndex().row(), 1);
    const InputRecord second = *timeline.timelineModel().recordAt(1);
    for (const Qt::Key key : {Qt::Key_Return, Qt::Key_Space}) {
        desktop.clipboard.reset();
        QTest::keyClick(&timeline, key);
        EXPECT_EQ(desktop.clipboard, second.text()) << key;
    }
    QTest::keyClick(&timeline, Qt::Key_Delete);
    ASSERT_NE(view().deletionDialog(), nullptr);
    EXPECT_EQ(view().pendingDeletion(), std::unordered_set<Uuid>{second.id});
    answer(view().deletionDialog(), QStringLiteral("取消"));
    settle();

    // The drawn copy and more buttons have tooltips.
    QStyleOptionViewItem option;
    option.initFrom(timeline.viewport());
    option.font = timeline.font();
    option.rect = timeline.visualRect(timeline.timelineModel().index(0));
    std::map<QString, QPoint> tips;
    for (int y = option.rect.top(); y < option.rect.top() + 32; y += 2) {
        for (int x = option.rect.left(); x < option.rect.right(); x += 2) {
            if (auto tip = timeline.rows().buttonTip(option, timeline.timelineModel().index(0), QPoint(x, y))) {
                tips.emplace(*tip, QPoint(x, y));
            }
        }
    }
    ASSERT_EQ(tips.size(), 2u);
    ASSERT_TRUE(tips.contains(QStringLiteral("复制正文")));
    ASSERT_TRUE(tips.contains(QStringLiteral("更多操作")));
    const QPoint copyButton = tips[QStringLiteral("复制正文")];
    QHelpEvent help(QEvent::ToolTip, copyButton, timeline.viewport()->mapToGlobal(copyButton));
    QApplication::sendEvent(timeline.viewport(), &help);
    EXPECT_EQ(QToolTip::text(), QStringLiteral("复制正文"));
    QToolTip::hideText();

    // Day headers read as the label they show.
    view().navigateTo(std::nullopt);
    ASSERT_TRUE(timeline.timelineModel().headerAt(0).has_value());
    const QString header = timeline.timelineModel().data(timeline.timelineModel().index(0), Qt::AccessibleTextRole).toString();
    EXPECT_EQ(header, QString::fromStdString(JournalDate::title("2024-05-01", true, loop.now(), "UTC")));
    EXPECT_TRUE(header.startsWith(QStringLiteral("今天")) || header.contains(QStringLiteral("5月1日"))) << header.toStdString();
}

TEST_F(RecordsViewTest, TheFocusedRecordHasRealButtonsAndPartOfItsTextCanBeSelectedAndCopied) {
    launchWithRecords();
    QWidget& window = app->recordsWindow();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    TimelineView& timeline = *view().timeline();
    timeline.setFocus(Qt::TabFocusReason);
    ASSERT_EQ(timeline.currentIndex().row(), 0);
    const InputRecord first = *timeline.timelineModel().recordAt(0);

    // The buttons sit where the row draws its own, and Tab reaches them after the list.
    QToolButton* copy = timeline.copyButton();
    QToolButton* more = timeline.moreButton();
    ASSERT_TRUE(copy->isVisible());
    ASSERT_TRUE(more->isVisible());
    QStyleOptionViewItem option;
    option.initFrom(timeline.viewport());
    option.font = timeline.font();
    option.rect = timeline.visualRect(timeline.currentIndex());
    const std::optional<RecordRow::Buttons> drawn = timeline.rows().buttonsOf(option, timeline.currentIndex());
    ASSERT_TRUE(drawn.has_value());
    const auto onScreen = [&](const QRect& inViewport) {
        return QRect(timeline.viewport()->mapTo(copy->parentWidget(), inViewport.topLeft()), inViewport.size());
    };
    EXPECT_EQ(copy->geometry(), onScreen(drawn->copy));
    EXPECT_EQ(more->geometry(), onScreen(drawn->menu));
    EXPECT_EQ(copy->accessibleName(), QStringLiteral("复制正文"));
    EXPECT_EQ(more->accessibleName(), QStringLiteral("更多操作"));
    QTest::keyClick(&timeline, Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), copy);
    QTest::keyClick(copy, Qt::Key_Space);
    EXPECT_EQ(desktop.clipboard, first.text());
    QTest::keyClick(copy, Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), more);

    // They follow the keyboard to the next record.
    timeline.setFocus(Qt::TabFocusReason);
    QTest::keyClick(&timeline, Qt::Key_Down);
    option.rect = timeline.visualRect(timeline.currentIndex());
    EXPECT_EQ(copy->geometry(), onScreen(timeline.rows().buttonsOf(option, timeline.currentIndex())->copy));

    // F2 lays the text out for selecting; Ctrl+C copies the part selected; Escape ends it.
    const InputRecord second = *timeline.timelineModel().recordAt(1);
    QTest::keyClick(&timeline, Qt::Key_F2);
    auto* text = timeline.findChild<QPlainTextEdit*>();
    ASSERT_NE(text, nullptr);
    ASSERT_TRUE(text->isVisible());
    EXPECT_TRUE(text->isReadOnly());
    EXPECT_EQ(text->toPlainText().toStdString(), second.text());
    EXPECT_EQ(text->accessibleName(), QStringLiteral("记录正文"));
    QTextCursor cursor = text->textCursor();
    cursor.setPosition(5);
    cursor.setPosition(9, QTextCursor::KeepAnchor);
    text->setTextCursor(cursor);
    QGuiApplication::clipboard()->clear();
    QTest::keyClick(text, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QString::fromStdString(second.text()).mid(5, 4));
    QTest::keyClick(text, Qt::Key_Escape);
    settle();
    EXPECT_TRUE(timeline.findChild<QPlainTextEdit*>() == nullptr || !timeline.findChild<QPlainTextEdit*>()->isVisible());
    EXPECT_EQ(app->controller().records().size(), 3u) << "selecting changes no record";

    // Off the timeline (the statistics) the buttons go too.
    view().showStatistics();
    settle();
    EXPECT_FALSE(copy->isVisible());
    EXPECT_FALSE(more->isVisible());
}

TEST_F(RecordsViewTest, TheDayListWorksFromTheKeyboard) {
    launch();
    writeRecord("note", u"yesterday's note");
    loop.advanceBy(24 * 3600.0);
    settle();
    writeRecord("note", u"today's note");
    ASSERT_EQ(view().state().day, "2024-05-02");
    QWidget& window = app->recordsWindow();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    DayList& days = *view().sidebar()->dayList();
    ASSERT_EQ(days.days().rowCount(), 2);
    days.setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(days.hasFocus());
    EXPECT_EQ(days.currentIndex().row(), 0) << "the keyboard starts on the shown day";
    EXPECT_EQ(days.days().data(days.currentIndex(), Qt::AccessibleTextRole).toString(),
              QStringLiteral("今天，1 条记录，已选中"));
    QTest::keyClick(&days, Qt::Key_Down);
    EXPECT_EQ(days.currentIndex().row(), 1);
    EXPECT_EQ(view().state().day, "2024-05-02") << "moving does not open";
    QTest::keyClick(&days, Qt::Key_Return);
    settle();
    EXPECT_EQ(view().state().day, "2024-05-01");
    EXPECT_EQ(title(), QStringLiteral("5月1日"));
    QTest::keyClick(&days, Qt::Key_Up);
    QTest::keyClick(&days, Qt::Key_Space);
    settle();
    EXPECT_EQ(view().state().day, "2024-05-02");

    // "全部记录" and "输入统计" open with Enter too.
    view().sidebar()->statisticsRow()->setFocus(Qt::TabFocusReason);
    QTest::keyClick(view().sidebar()->statisticsRow(), Qt::Key_Return);
    settle();
    EXPECT_TRUE(view().state().reviewing);
}

TEST_F(RecordsViewTest, CopyButtonPutsTheTextOnTheClipboardAndShowsTheCheckMark) {
    launchWithRecords();
    TimelineView& timeline = *view().timeline();
    timeline.copyRow(0);
    EXPECT_EQ(desktop.clipboard, "第二条笔记");
    EXPECT_TRUE(timeline.isCopied(timeline.timelineModel().recordAt(0)->id));
    desktop.clipboardAcceptsText = false;
    timeline.copyRow(1);
    EXPECT_FALSE(timeline.isCopied(timeline.timelineModel().recordAt(1)->id)) << "a refused copy changes nothing";

    view().header()->moreMenu()->actions().first()->trigger();
    desktop.clipboardAcceptsText = true;
    view().header()->moreMenu()->actions().first()->trigger();
    ASSERT_TRUE(desktop.clipboard.has_value());
    EXPECT_NE(desktop.clipboard->find("早上好 morning"), std::string::npos);
}

TEST_F(RecordsViewTest, BannersShowErrorsAndUnreadableFiles) {
    std::filesystem::create_directories(dataDirectory / "Daily");
    testing::writeFile(dataDirectory / "Daily" / "2024-04-30.md", "damaged");
    launch();
    UnreadableFilesBanner& unreadable = *view().unreadableBanner();
    EXPECT_TRUE(unreadable.isVisibleTo(&view()));
    EXPECT_EQ(unreadable.text()->text(), QStringLiteral("有 1 个日文件无法读取，原文件已保留。"));
    EXPECT_TRUE(unreadable.text()->toolTip().endsWith(QStringLiteral("2024-04-30.md")));
    unreadable.openFolderButton()->click();
    EXPECT_EQ(desktop.openedFolders.size(), 1u);
    EXPECT_FALSE(view().errorBanner()->isVisibleTo(&view()));

    // A save failure shows the error banner until it is resolved.
    testing::writeFile(dataDirectory / "Daily" / "2024-05-01.md", "# damaged\n\nnot a record\n");
    writeRecord("note", u"held");
    EXPECT_TRUE(view().errorBanner()->isVisibleTo(&view()));
    EXPECT_FALSE(view().errorBanner()->text()->text().isEmpty());
    std::filesystem::remove(dataDirectory / "Daily" / "2024-05-01.md");
    view().errorBanner()->retryButton()->click();
    settle();
    EXPECT_FALSE(view().errorBanner()->isVisibleTo(&view()));
}

TEST_F(RecordsViewTest, DemoModeShowsSampleRecordsWithoutPauseOrFolder) {
    launch({"--demo"});
    EXPECT_EQ(app->controller().records().size(), 67u);
    Sidebar& sidebar = *view().sidebar();
    EXPECT_FALSE(sidebar.statusButton()->isVisibleTo(&sidebar));
    EXPECT_FALSE(sidebar.folderButton()->isVisibleTo(&sidebar));
    EXPECT_TRUE(sidebar.demoLabel()->isVisibleTo(&sidebar));
    EXPECT_EQ(sidebar.demoLabel()->text(), QStringLiteral("未记录真实输入"));
    EXPECT_EQ(sidebar.dayList()->days().rowCount(), 14);
    EXPECT_EQ(sidebar.dayList()->days().title(1), QStringLiteral("昨天"));
    EXPECT_TRUE(view().header()->exportButton()->isEnabled());
}

TEST_F(RecordsViewTest, MidnightMovesTheSelectionOnlyWhenItWasToday) {
    launchWithRecords();
    loop.advanceBy(12 * 3600.0 + 5);  // past midnight: the day timer fires
    settle();
    EXPECT_EQ(view().state().day, "2024-05-02");
    EXPECT_EQ(view().sidebar()->dayList()->days().title(0), QStringLiteral("今天"));
    EXPECT_EQ(view().sidebar()->dayList()->days().title(1), QStringLiteral("昨天"));

    BrowserState older = BrowserState::openingOn("2024-05-02");
    older.day = "2024-04-20";
    refreshDay(older, "2024-05-03");
    EXPECT_EQ(older.day, "2024-04-20");
    BrowserState all = BrowserState::openingOn("2024-05-02");
    all.day.reset();
    refreshDay(all, "2024-05-03");
    EXPECT_FALSE(all.day.has_value());
}

TEST(RecordsBrowserTexts, CountLineGroupsThousandsButNotApplications) {
    EXPECT_EQ(countLine(1234, 1234567, 1234), QStringLiteral("1,234 条记录  ·  1,234,567 字  ·  1234 个应用"));
}

TEST(RecordsBrowserTexts, ApplicationListUsesTheFirstNameAndSortsByName) {
    std::vector<InputRecord> records;
    auto add = [&](const char* name, const char* id) {
        records.push_back(InputRecord::make(Uuid::random(), testing::kDesktopStart, std::nullopt, std::nullopt, "UTC",
                                            AppIdentity{name, id}, {TextRun{"x", TextOrigin::input}}, true));
    };
    add("b editor", "b");
    add("App 10", "a10");
    add("App 9", "a9");
    add("B Editor (new name)", "b");
    RecordsBrowser browser;
    browser.setRecords(RecordList(records));
    BrowserState state = BrowserState::openingOn("2024-05-01");
    state.day.reset();
    const TimelineContent content = browser.timeline(state);
    ASSERT_EQ(content.applications.size(), 3u);
    EXPECT_EQ(content.applications[0].name, "App 9");
    EXPECT_EQ(content.applications[1].name, "App 10");
    EXPECT_EQ(content.applications[2].name, "b editor");
    state.appID = "b";
    EXPECT_EQ(filterLabel(state, content.applications), QStringLiteral("b editor"));
}

// A journal too large to fold at once: a search typed while its texts are folded on a worker
// shows exactly what the plain search finds once they are, and a record saved afterwards is
// found at once.
TEST_F(RecordsViewTest, SearchTypedWhileTheJournalIsFoldedShowsWhatThePlainSearchFinds) {
    {
        auto store = RecordStore::open(dataDirectory);
        ASSERT_TRUE(store);
        std::vector<RecordMutation> mutations;
        std::string filler;
        while (filler.size() < 700) filler += "Straße 照片 river WALK ";
        for (int day = 1; day <= 40; ++day) {
            const std::string key = day <= 28 ? "2024-03-" + std::string(day < 10 ? "0" : "") + std::to_string(day)
                                              : "2024-04-" + std::string(day - 28 < 10 ? "0" : "") + std::to_string(day - 28);
            for (int n = 0; n < 15; ++n) {
                const std::string text = (n % 4 == 0 ? "Café 会议 " : "cafe会 ") + filler + std::to_string(n);
                mutations.push_back(RecordMutation::upsert(testing::recordOn(key, 60.0 * (n + 1), text)));
            }
        }
        ASSERT_TRUE(store->apply(mutations));
    }
    launch();
    const auto plainCount = [this](const std::string& query) {
        const RecordList& records = app->controller().records();
        return static_cast<size_t>(std::count_if(records.begin(), records.end(),
                                                 [&](const InputRecord& record) { return record.matches("", query); }));
    };
    view().sidebar()->searchField()->setText(QStringLiteral("CAFE 会"));
    EXPECT_EQ(view().state().query, "CAFE 会");
    ASSERT_TRUE(QTest::qWaitFor([this] {
        settle();
        return !view().isWaitingForSearch();
    }, 120000));
    EXPECT_EQ(view().content().recordCount, plainCount("CAFE 会"));
    EXPECT_GT(view().content().recordCount, 0u);

    writeRecord("note", u"CAFÉ 会议 again");
    EXPECT_FALSE(view().isWaitingForSearch());
    EXPECT_EQ(view().content().recordCount, plainCount("CAFE 会"));
    EXPECT_EQ(view().content().groups.front().day, "2024-05-01");
}

// Counts the rows its view measures.
class CountingDelegate final : public QStyledItemDelegate {
public:
    QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const override {
        ++measured;
        return {400, 80};
    }
    mutable int measured = 0;
};

// Going from a search that lists more records than are scrolled by pixels to one that finds a
// few measures the few, never the many the view held a moment before (a keystroke took 15 s
// with 100,000 records).
TEST_F(RecordsViewTest, NarrowingASearchToAFewRecordsMeasuresOnlyThose) {
    constexpr int kRecords = 4200;
    {
        auto store = RecordStore::open(dataDirectory);
        ASSERT_TRUE(store);
        std::vector<RecordMutation> mutations;
        for (int n = 0; n < kRecords; ++n) {
            const int day = n % 28 + 1;
            const std::string key = std::string("2024-04-") + (day < 10 ? "0" : "") + std::to_string(day);
            const std::string text = std::string(n % 1000 == 0 ? "rare " : "") + "common " + std::to_string(n);
            mutations.push_back(RecordMutation::upsert(testing::recordOn(key, 10.0 * (n / 28 + 1), text)));
        }
        ASSERT_TRUE(store->apply(mutations));
    }
    launch();
    const auto searchFor = [this](const QString& query) {
        view().sidebar()->searchField()->setText(query);
        return QTest::qWaitFor([this] {
            settle();
            return !view().isWaitingForSearch();
        }, 120000);
    };
    ASSERT_TRUE(searchFor(QStringLiteral("common")));
    ASSERT_EQ(view().content().recordCount, static_cast<size_t>(kRecords));

    TimelineView* timeline = view().timeline();
    QAbstractItemDelegate* rows = timeline->itemDelegate();
    CountingDelegate counting;
    timeline->setItemDelegate(&counting);
    ASSERT_TRUE(searchFor(QStringLiteral("rare")));
    EXPECT_EQ(view().content().recordCount, 5U);
    EXPECT_LT(counting.measured, 200) << "rows measured for five records and their days";
    timeline->setItemDelegate(rows);
}

}  // namespace
}  // namespace brantle
