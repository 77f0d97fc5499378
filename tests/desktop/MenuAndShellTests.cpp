#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QToolButton>
#include <QTest>

#include "DesktopTestSupport.h"
#include "Kelvora/App/RecorderMenu.h"
#include "Kelvora/App/TrayPresence.h"
#include "Kelvora/Views/AIImportView.h"
#include "Kelvora/Views/ExportRow.h"
#include "Kelvora/Views/PauseChoices.h"
#include "Kelvora/Views/RecordsView.h"
#include "Kelvora/Views/Sidebar.h"
#include "Kelvora/Views/TimelineHeader.h"
#include "Kelvora/Views/RecordsWindow.h"

namespace brantle {
namespace {

using testing::DesktopTest;

// The menu as text lines: "-" for a separator, "[x]" marking disabled items, and the shortcut.
std::vector<std::string> lines(const std::vector<MenuItem>& items) {
    std::vector<std::string> out;
    for (const MenuItem& item : items) {
        if (item.isSeparator) {
            out.push_back("-");
            continue;
        }
        std::string line = item.text.toStdString();
        if (!item.enabled) line += " [x]";
        if (!item.shortcut.isEmpty()) line += " " + item.shortcut.toStdString();
        out.push_back(line);
    }
    return out;
}

TEST_F(DesktopTest, MenuBeforeSetupHasADisabledPauseItem) {
    desktop.bools.clear();
    launch();
    const std::vector<std::string> expected{"已暂停 [x]",     "-",          "查看记录 Ctrl+O",    "继续记录 [x]",
                                            "暂停 15 分钟 [x]", "暂停 1 小时 [x]", "暂停到明天 [x]",    "-",
                                            "打开记录文件夹",   "设置… Ctrl+,",  "-",                 "退出Brantle Ctrl+Q"};
    EXPECT_EQ(lines(recorderMenuItems(app->controller())), expected);
}

TEST_F(DesktopTest, MenuFollowsRecordingPauseAndTheCurrentApplication) {
    launch();
    RecorderController& controller = app->controller();
    ASSERT_TRUE(controller.isRecording());
    writeRecord("note", u"hello");
    platform.focus("note");
    settle();
    std::vector<std::string> items = lines(recorderMenuItems(controller));
    ASSERT_GE(items.size(), 5u);
    EXPECT_EQ(items[3], "暂停记录");
    EXPECT_EQ(items[7], "不记录Text Editor");
    EXPECT_EQ(trayIconSymbol(controller.isRecording()), std::string("text.quote"));

    // The QMenu shows the same, and its pause action pauses.
    RecorderMenu& menu = app->menu();
    QAction* pause = menu.actionFor(MenuCommand::togglePause);
    ASSERT_NE(pause, nullptr);
    pause->trigger();
    settle();
    EXPECT_TRUE(controller.isPaused());
    EXPECT_EQ(menu.actionFor(MenuCommand::togglePause)->text(), QStringLiteral("继续记录"));
    EXPECT_EQ(trayIconSymbol(controller.isRecording()), std::string("pause.circle"));
    EXPECT_EQ(trayIconLabel(controller.status()), QStringLiteral("Brantle：已暂停"));

    // Excluding the current application keeps the item, disabled.
    menu.actionFor(MenuCommand::excludeCurrentApp)->trigger();
    settle();
    QAction* exclude = menu.actionFor(MenuCommand::excludeCurrentApp);
    ASSERT_NE(exclude, nullptr);
    EXPECT_FALSE(exclude->isEnabled());
}

TEST_F(DesktopTest, MenuPausesForAWhileAndTheTooltipSaysUntilWhen) {
    launch();
    RecorderController& controller = app->controller();
    RecorderMenu& menu = app->menu();
    const std::vector<std::pair<MenuCommand, QString>> pauses = {
        {MenuCommand::pauseQuarterHour, QStringLiteral("Brantle：已暂停 · 12:15 恢复")},
        {MenuCommand::pauseHour, QStringLiteral("Brantle：已暂停 · 13:00 恢复")},
        {MenuCommand::pauseUntilTomorrow, QStringLiteral("Brantle：已暂停 · 明天 00:00 恢复")},
    };
    for (const auto& [command, label] : pauses) {
        QAction* action = menu.actionFor(command);
        ASSERT_NE(action, nullptr);
        EXPECT_TRUE(action->isEnabled());
        action->trigger();
        settle();
        EXPECT_TRUE(controller.pausedUntil());
        EXPECT_EQ(trayIconLabel(recordingSummary(controller)), label);
        // The item to resume is there while paused for a while, and resumes at once.
        EXPECT_EQ(menu.actionFor(MenuCommand::togglePause)->text(), QStringLiteral("继续记录"));
        menu.actionFor(MenuCommand::togglePause)->trigger();
        settle();
        EXPECT_FALSE(controller.isPaused());
    }
}

TEST_F(DesktopTest, TooltipAndRecordsWindowNameTheApplicationBeingRecorded) {
    launch();
    RecorderController& controller = app->controller();
    Sidebar& sidebar = *view().sidebar();
    EXPECT_EQ(recordingSummary(controller), "等待输入");
    platform.setFrontmost(testing::kEditor);
    platform.focus("note");
    loop.advanceBy(1.0);
    settle();
    ASSERT_EQ(controller.status(), "正在记录");
    EXPECT_EQ(recordingSummary(controller), "正在记录 · Text Editor");
    EXPECT_EQ(trayIconLabel(recordingSummary(controller)), QStringLiteral("Brantle：正在记录 · Text Editor"));
    EXPECT_EQ(sidebar.statusText()->text(), QStringLiteral("正在记录 · Text Editor"));

    // Another application in front: its name, as soon as its field is recorded.
    platform.setFrontmost(testing::kMail);
    platform.focus("mail");
    loop.advanceBy(1.0);
    settle();
    EXPECT_EQ(sidebar.statusText()->text(), QStringLiteral("正在记录 · Evolution"));

    // Paused, nothing is named: nothing is being recorded.
    controller.togglePause();
    settle();
    EXPECT_EQ(sidebar.statusText()->text(), QStringLiteral("已暂停"));
}

TEST_F(DesktopTest, RecordsWindowOffersThePausesForAWhileBesideThePauseButton) {
    launch();
    Sidebar& sidebar = *view().sidebar();
    QToolButton* more = sidebar.pauseMenuButton();
    ASSERT_TRUE(more->isVisibleTo(&sidebar));
    ASSERT_NE(more->menu(), nullptr);
    QStringList texts;
    for (QAction* action : more->menu()->actions()) texts << action->text();
    EXPECT_EQ(texts, (QStringList{QStringLiteral("暂停 15 分钟"), QStringLiteral("暂停 1 小时"), QStringLiteral("暂停到明天")}));
    more->menu()->actions().at(1)->trigger();
    settle();
    EXPECT_EQ(sidebar.statusText()->text(), QStringLiteral("已暂停 · 13:00 恢复"));
    EXPECT_EQ(sidebar.statusButton()->text(), QStringLiteral("继续"));
    loop.advanceBy(3600);
    settle();
    EXPECT_FALSE(app->controller().isPaused());
}

// The text a button, check box or menu item draws: Qt hides a single "&" (a mnemonic) and
// draws "&&" as one "&".
QString drawnText(const QString& text) {
    QString drawn;
    for (qsizetype index = 0; index < text.size(); ++index) {
        if (text[index] == u'&') {
            if (index + 1 < text.size() && text[index + 1] == u'&') {
                drawn += u'&';
                ++index;
            }
            continue;
        }
        drawn += text[index];
    }
    return drawn;
}

TEST_F(DesktopTest, AmpersandsInApplicationNamesShowAsTyped) {
    const ProcessID carrier = 300;
    platform.addApplication({carrier, "com.example.ATT", "AT&T Mail", std::nullopt, true});
    ScriptedElement field;
    field.pid = carrier;
    field.role = Role::textArea;
    field.text = u"";
    platform.setElement("carrier", field);
    launch();
    writeRecord("carrier", u"hello");
    platform.focus("carrier");
    settle();

    QAction* exclude = app->menu().actionFor(MenuCommand::excludeCurrentApp);
    ASSERT_NE(exclude, nullptr);
    EXPECT_EQ(drawnText(exclude->text()), QStringLiteral("不记录AT&T Mail"));

    RecordsView& records = app->recordsView();
    records.chooseApplication("com.example.ATT");
    EXPECT_EQ(drawnText(records.header()->filterButton()->text()), QStringLiteral("AT&T Mail"));
    QStringList choices;
    for (QAction* action : records.header()->filterMenu()->actions()) {
        if (!action->isSeparator()) choices << drawnText(action->text());
    }
    EXPECT_TRUE(choices.contains(QStringLiteral("AT&T Mail"))) << choices.join(u',').toStdString();

    records.openExport();
    ASSERT_NE(records.exportSheet(), nullptr);
    ASSERT_EQ(records.exportSheet()->rows().size(), 1u);
    EXPECT_EQ(drawnText(records.exportSheet()->rows()[0]->checkBox()->text()), QStringLiteral("AT&T Mail"));
    EXPECT_EQ(records.exportSheet()->applicationPicker()->currentText(), QStringLiteral("AT&T Mail"));
}

TEST_F(DesktopTest, MenuWithoutAccessibilityAndInDemoMode) {
    platform.setAccessibilityTrusted(false);
    launch();
    EXPECT_FALSE(app->menu().actionFor(MenuCommand::togglePause)->isEnabled());
    EXPECT_NE(app->menu().actionFor(MenuCommand::openDataFolder), nullptr);
    EXPECT_EQ(app->menu().actionFor(MenuCommand::excludeCurrentApp), nullptr) << "no application reported yet";

    app.reset();
    launch({"--demo"});
    EXPECT_EQ(app->menu().actionFor(MenuCommand::openDataFolder), nullptr);
    EXPECT_EQ(app->menu().actions().first()->text(), QStringLiteral("演示数据"));
}

TEST_F(DesktopTest, MenuCommandsOpenWindowsAndTheFolder) {
    launch();
    app->recordsWindow().close();
    app->menu().actionFor(MenuCommand::openRecords)->trigger();
    EXPECT_TRUE(app->recordsWindow().isVisible());
    app->menu().actionFor(MenuCommand::openSettings)->trigger();
    ASSERT_NE(app->settingsWindow(), nullptr);
    EXPECT_TRUE(app->settingsWindow()->isVisible());
    app->menu().actionFor(MenuCommand::openDataFolder)->trigger();
    ASSERT_EQ(desktop.openedFolders.size(), 1u);
    EXPECT_EQ(desktop.openedFolders[0], dataDirectory / "Daily");
}

TEST_F(DesktopTest, QuitBeforeTheWindowAppearedEndsAtOnce) {
    RecorderAppDelegate delegate;
    std::optional<bool> answer;
    delegate.requestTermination([&](bool canQuit) { answer = canQuit; });
    EXPECT_EQ(answer, true);
    EXPECT_FALSE(delegate.handleReopen()) << "the system does its default";
}

TEST_F(DesktopTest, RecordsWindowMenuOffersTheTrayMenuWithoutTheWindowItself) {
    launch();
    writeRecord("note", u"hello");
    platform.focus("note");
    settle();
    QToolButton* button = view().sidebar()->programMenuButton();
    ASSERT_TRUE(button->isVisibleTo(&app->recordsWindow()));
    EXPECT_EQ(button->accessibleName(), QStringLiteral("Brantle 菜单"));
    ASSERT_EQ(button->menu(), &app->windowMenu());
    QStringList texts;
    QStringList keys;
    for (QAction* action : button->menu()->actions()) {
        if (action->isSeparator()) continue;
        texts << action->text().section(u'\t', 0, 0);
        keys << action->text().section(u'\t', 1);
    }
    EXPECT_EQ(keys.filter(QStringLiteral("Ctrl")), (QStringList{QStringLiteral("Ctrl+,"), QStringLiteral("Ctrl+Q")}));
    EXPECT_EQ(texts, (QStringList{QStringLiteral("正在记录"), QStringLiteral("暂停记录"),
                                  QStringLiteral("暂停 15 分钟"), QStringLiteral("暂停 1 小时"), QStringLiteral("暂停到明天"),
                                  QStringLiteral("不记录Text Editor"), QStringLiteral("打开记录文件夹"), QStringLiteral("设置…"),
                                  QStringLiteral("退出Brantle")}));

    // Its items act like the tray's: pausing, then quitting.
    app->windowMenu().actionFor(MenuCommand::togglePause)->trigger();
    settle();
    EXPECT_TRUE(app->controller().isPaused());
    EXPECT_EQ(app->windowMenu().actionFor(MenuCommand::togglePause)->text(), QStringLiteral("继续记录"));
    app->windowMenu().actionFor(MenuCommand::openSettings)->trigger();
    settle();
    ASSERT_NE(app->settingsWindow(), nullptr);
    EXPECT_TRUE(app->settingsWindow()->isVisible());
    int accepted = 0;
    QObject::connect(app.get(), &KelvoraApp::quitAccepted, [&] { ++accepted; });
    app->windowMenu().actionFor(MenuCommand::quit)->trigger();
    for (int i = 0; i < 5 && accepted == 0; ++i) settle();
    EXPECT_EQ(accepted, 1);
}

TEST_F(DesktopTest, ClosingTheWindowWithoutATraySaysOnceThatRecordingGoesOn) {
    launch();
    ASSERT_EQ(app->tray().icon(), nullptr) << "the offscreen desktop has no tray";
    ASSERT_TRUE(app->controller().isRecording());
    app->recordsWindow().close();
    settle();
    ASSERT_EQ(notifications.size(), 1u);
    EXPECT_EQ(notifications[0].first, QStringLiteral("Brantle 仍在记录"));
    EXPECT_TRUE(notifications[0].second.contains(QStringLiteral("退出Brantle"))) << notifications[0].second.toStdString();
    EXPECT_TRUE(notifications[0].second.contains(QStringLiteral("Ctrl+Q")));

    // Once is enough.
    app->showRecords();
    settle();
    app->recordsWindow().close();
    settle();
    EXPECT_EQ(notifications.size(), 1u);
}

TEST_F(DesktopTest, ClosingTheWindowWhilePausedSaysNothing) {
    launch();
    app->controller().togglePause();
    settle();
    app->recordsWindow().close();
    settle();
    EXPECT_TRUE(notifications.empty());
}

TEST(TrayIconColor, IsLightOnDarkPanels) {
    struct Case {
        Appearance appearance;
        const char* desktop;
        bool light;
    };
    const Case cases[] = {
        {Appearance::light, "KDE", false},        {Appearance::dark, "KDE", true},
        {Appearance::light, "ubuntu:GNOME", true}, {Appearance::light, "XFCE", false},
        {Appearance::dark, "XFCE", true},          {Appearance::light, "", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(trayIconColor(c.appearance, QString::fromLatin1(c.desktop)).lightness() > 128, c.light) << c.desktop;
    }
}

TEST_F(DesktopTest, QuitSavesTheOpenRecordAndIsAccepted) {
    launch();
    platform.setFrontmost(testing::kEditor);
    platform.focus("note");
    settle();
    platform.setText("note", u"last words");
    int accepted = 0;
    QObject::connect(app.get(), &KelvoraApp::quitAccepted, [&] { ++accepted; });
    app->menu().actionFor(MenuCommand::quit)->trigger();
    for (int i = 0; i < 5 && accepted == 0; ++i) settle();
    EXPECT_EQ(accepted, 1);
    ASSERT_TRUE(std::filesystem::exists(dataDirectory / "Daily" / "2024-05-01.md"));
    EXPECT_NE(testing::readFile(dataDirectory / "Daily" / "2024-05-01.md").find("last words"), std::string::npos);
}

TEST_F(DesktopTest, QuitIsRefusedWhileTextCannotBeSavedAndTheRecordsWindowComesBack) {
    launch();
    testing::writeFile(dataDirectory / "Daily" / "2024-05-01.md", "# damaged\n\nnot a record\n");
    platform.setFrontmost(testing::kEditor);
    platform.focus("note");
    settle();
    platform.setText("note", u"unsaved");
    loop.advanceBy(1.0);
    settle();
    app->recordsWindow().close();
    int refused = 0;
    int accepted = 0;
    QObject::connect(app.get(), &KelvoraApp::quitRefused, [&] { ++refused; });
    QObject::connect(app.get(), &KelvoraApp::quitAccepted, [&] { ++accepted; });
    app->menu().actionFor(MenuCommand::quit)->trigger();
    for (int i = 0; i < 5 && refused == 0; ++i) settle();
    EXPECT_EQ(refused, 1);
    EXPECT_EQ(accepted, 0);
    EXPECT_TRUE(app->recordsWindow().isVisible()) << "the window comes forward with the error";
    EXPECT_TRUE(app->controller().lastError().has_value());

    // Ctrl+Q in the window asks again, with the same answer.
    QTest::keyClick(&app->recordsWindow(), Qt::Key_Q, Qt::ControlModifier);
    for (int i = 0; i < 5 && refused == 1; ++i) settle();
    EXPECT_EQ(refused, 2);
    EXPECT_EQ(accepted, 0);
}

}  // namespace
}  // namespace brantle
