#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>

#include "DesktopTestSupport.h"
#include "Kelvora/Views/PermissionRow.h"
#include "Kelvora/Views/RecorderSettingsView.h"
#include "Kelvora/Views/RecordsView.h"
#include "Kelvora/Views/RecordsWindow.h"
#include "Kelvora/Views/SetupView.h"
#include "Platform/Store/RecordStore.h"

namespace brantle {
namespace {

using testing::DesktopTest;

TEST(SetupRules, StartRecordingNeedsAccessibilityAndNoError) {
    EXPECT_TRUE(canStartRecording(true, false));
    EXPECT_FALSE(canStartRecording(false, false));
    EXPECT_FALSE(canStartRecording(true, true));
    EXPECT_EQ(exclusionSummary({}), QStringLiteral("建议排除常用来输入敏感信息的应用。"));
    EXPECT_EQ(exclusionSummary({{"A", "a"}, {"B", "b"}}), QStringLiteral("A、B"));
}

TEST_F(DesktopTest, SetupShowsUntilFinishedAndStartFollowsAccessibility) {
    desktop.bools.clear();
    platform.setAccessibilityTrusted(false);
    launch();
    SetupView& setup = *view().setupView();
    ASSERT_EQ(view().currentWidget(), &setup);
    EXPECT_FALSE(setup.startButton()->isEnabled());
    EXPECT_FALSE(setup.accessibilityRow()->isGranted());
    EXPECT_EQ(setup.accessibilityRow()->enableButton()->accessibleName(), QStringLiteral("开启辅助功能"));
    setup.accessibilityRow()->enableButton()->click();
    EXPECT_EQ(desktop.accessibilityRequests, 1);

    platform.setAccessibilityTrusted(true);
    loop.advanceBy(2.0);  // the permission poll
    settle();
    EXPECT_TRUE(setup.accessibilityRow()->isGranted());
    EXPECT_TRUE(setup.startButton()->isEnabled());

    // Two exclusions added through the panel show by name.
    desktop.bundles["/usr/share/applications/b.desktop"] = {std::string("org.b"), std::string("B"), std::nullopt};
    desktop.bundles["/usr/share/applications/a.desktop"] = {std::string("org.a"), std::string("A"), std::nullopt};
    desktop.openPanelAnswer = "/usr/share/applications/b.desktop";
    setup.addExclusionButton()->click();
    desktop.openPanelAnswer = "/usr/share/applications/a.desktop";
    setup.addExclusionButton()->click();
    settle();
    EXPECT_EQ(setup.exclusionText()->text(), QStringLiteral("A、B"));

    setup.lookFirstButton()->click();
    settle();
    EXPECT_TRUE(app->controller().hasCompletedSetup());
    EXPECT_TRUE(app->controller().isPaused());
    EXPECT_NE(view().currentWidget(), &setup) << "the records replace the setup view";
}

TEST_F(DesktopTest, SetupErrorDisablesStartAndRetryReloads) {
    desktop.bools.clear();
    testing::writeFile(dataDirectory, "not a folder");
    launch();
    SetupView& setup = *view().setupView();
    ASSERT_TRUE(app->controller().lastError().has_value());
    EXPECT_TRUE(setup.errorText()->isVisibleTo(&setup));
    EXPECT_FALSE(setup.startButton()->isEnabled());
    std::filesystem::remove(dataDirectory);
    setup.retryButton()->click();
    settle();
    EXPECT_FALSE(app->controller().lastError().has_value());
    EXPECT_TRUE(setup.startButton()->isEnabled());
    setup.startButton()->click();
    settle();
    EXPECT_TRUE(app->controller().isRecording());
}

TEST_F(DesktopTest, SettingsRowsFollowTheController) {
    desktop.data["excludedApps"] = R"([{"bundleID":"org.gnome.Evolution","name":"Evolution"}])";
    platform.setInputMonitoringGranted(false);
    launch();
    app->showSettings();
    settle();
    auto* settings = app->settingsWindow()->findChild<RecorderSettingsView*>();
    ASSERT_NE(settings, nullptr);
    EXPECT_TRUE(settings->accessibilityRow()->isGranted());
    EXPECT_TRUE(settings->accessibilityRow()->grantedLabel()->isVisibleTo(settings));
    EXPECT_FALSE(settings->accessibilityRow()->enableButton()->isVisibleTo(settings));
    EXPECT_FALSE(settings->inputMonitoringRow()->isGranted());
    EXPECT_EQ(settings->clipboardDescription()->text().toStdString(), app->controller().clipboardAccessDescription());

    // Start at login: the switch shows what the desktop did; a failure springs back.
    settings->launchAtLoginSwitch()->click();
    EXPECT_TRUE(settings->launchAtLoginSwitch()->isChecked());
    EXPECT_EQ(desktop.loginStatus, LoginItemStatus::enabled);
    settings->launchAtLoginSwitch()->click();
    desktop.loginItemFailure = "refused";
    settings->launchAtLoginSwitch()->click();
    EXPECT_FALSE(settings->launchAtLoginSwitch()->isChecked());

    // Removing the last exclusion shows the empty line.
    std::vector<QPushButton*> restore = settings->restoreButtons();
    ASSERT_EQ(restore.size(), 1u);
    EXPECT_EQ(restore[0]->accessibleName(), QStringLiteral("恢复记录Evolution"));
    restore[0]->click();
    settle();
    EXPECT_TRUE(app->controller().excludedApps().empty());
    EXPECT_TRUE(settings->restoreButtons().empty());
    auto labels = settings->exclusionList()->findChildren<QLabel*>();
    ASSERT_FALSE(labels.isEmpty());
    EXPECT_EQ(labels.last()->text(), QStringLiteral("尚未排除应用"));
}

TEST_F(DesktopTest, SettingsPauseForAWhileAndShowWhatIsRecorded) {
    launch();
    app->showSettings();
    settle();
    auto* settings = app->settingsWindow()->findChild<RecorderSettingsView*>();
    ASSERT_NE(settings, nullptr);
    EXPECT_EQ(settings->recordingStatus()->text(), QStringLiteral("等待输入"));
    EXPECT_EQ(settings->pauseButton()->text(), QStringLiteral("暂停记录…"));
    QMenu* menu = settings->pauseButton()->menu();
    ASSERT_NE(menu, nullptr);
    QStringList texts;
    for (QAction* action : menu->actions()) texts << action->text();
    EXPECT_EQ(texts, (QStringList{QStringLiteral("暂停记录"), QStringLiteral("暂停 15 分钟"), QStringLiteral("暂停 1 小时"),
                                  QStringLiteral("暂停到明天")}));
    menu->actions().at(3)->trigger();
    settle();
    EXPECT_EQ(settings->recordingStatus()->text(), QStringLiteral("已暂停 · 明天 00:00 恢复"));
    EXPECT_EQ(settings->pauseButton()->text(), QStringLiteral("继续记录…"));
    EXPECT_EQ(menu->actions().at(0)->text(), QStringLiteral("继续记录"));
    EXPECT_EQ(desktop.data["recordingPausedUntil"], iso8601UTC(testing::kDesktopStart + 12 * 3600));
    menu->actions().at(0)->trigger();
    settle();
    EXPECT_FALSE(app->controller().isPaused());
    EXPECT_EQ(settings->pauseButton()->text(), QStringLiteral("暂停记录…"));
}

TEST_F(DesktopTest, SettingsKeepRecordsForSomeDaysAfterSayingWhatGoes) {
    {
        auto store = RecordStore::open(dataDirectory);
        ASSERT_TRUE(store);
        ASSERT_TRUE(store->apply({RecordMutation::upsert(testing::recordOn("2024-03-01", 60, "old")),
                                  RecordMutation::upsert(testing::recordOn("2024-03-01", 120, "old too")),
                                  RecordMutation::upsert(testing::recordOn("2024-04-20", 60, "recent"))}));
    }
    launch();
    app->showSettings();
    settle();
    auto* settings = app->settingsWindow()->findChild<RecorderSettingsView*>();
    ASSERT_NE(settings, nullptr);
    QComboBox* box = settings->retentionBox();
    QStringList texts;
    for (int index = 0; index < box->count(); ++index) texts << box->itemText(index);
    EXPECT_EQ(texts, (QStringList{QStringLiteral("永久保留"), QStringLiteral("30 天"), QStringLiteral("90 天"),
                                  QStringLiteral("365 天")}));
    EXPECT_EQ(box->currentText(), QStringLiteral("永久保留"));

    auto choose = [&](int index) {
        box->setCurrentIndex(index);
        Q_EMIT box->activated(index);
        settle();
    };
    auto answer = [&](const QString& button) {
        QMessageBox* dialog = settings->retentionDialog();
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(dialog->text(), QStringLiteral("只保留最近 30 天的记录？"));
        EXPECT_TRUE(dialog->informativeText().startsWith(QStringLiteral("将永久删除 1 天的 2 条记录，")));
        for (QAbstractButton* candidate : dialog->buttons()) {
            if (candidate->text() == button) candidate->click();
        }
        settle();
    };

    // Cancelled: nothing goes, and the box shows the setting as it is.
    choose(1);
    answer(QStringLiteral("取消"));
    EXPECT_EQ(app->controller().records().size(), 3u);
    EXPECT_EQ(box->currentText(), QStringLiteral("永久保留"));
    EXPECT_EQ(desktop.data.count("retentionDays"), 0u);

    choose(1);
    answer(QStringLiteral("删除"));
    EXPECT_EQ(app->controller().records().size(), 1u);
    EXPECT_FALSE(std::filesystem::exists(dataDirectory / "Daily" / "2024-03-01.md"));
    EXPECT_EQ(box->currentText(), QStringLiteral("30 天"));
    EXPECT_EQ(desktop.data["retentionDays"], "30");

    // A longer limit deletes nothing, so it needs no question.
    choose(2);
    EXPECT_EQ(settings->retentionDialog(), nullptr);
    EXPECT_EQ(desktop.data["retentionDays"], "90");
}

TEST_F(DesktopTest, SettingsScrollInsteadOfGrowingWithTheExcludedApplications) {
    std::string apps = "[";
    for (int index = 0; index < 30; ++index) {
        apps += (index ? "," : "") + std::string(R"({"bundleID":"org.example.App)") + std::to_string(index) +
                R"(","name":"应用 )" + std::to_string(index) + R"("})";
    }
    desktop.data["excludedApps"] = apps + "]";
    launch();
    app->showSettings();
    settle();
    QWidget& window = *app->settingsWindow();
    auto* settings = window.findChild<RecorderSettingsView*>();
    ASSERT_NE(settings, nullptr);
    ASSERT_EQ(settings->restoreButtons().size(), 30u);
    // Fits a 1366×768 screen with room for the panel and the title bar.
    EXPECT_LE(window.minimumSizeHint().height(), 640);
    EXPECT_LE(window.height(), 680);
    auto* scroll = window.findChild<QScrollArea*>(QStringLiteral("settingsScroll"));
    ASSERT_NE(scroll, nullptr);
    EXPECT_GT(scroll->verticalScrollBar()->maximum(), 0);
    // The last button can be scrolled into view.
    scroll->ensureWidgetVisible(settings->addApplicationButton());
    const QRect button(settings->addApplicationButton()->mapTo(scroll->viewport(), QPoint(0, 0)),
                       settings->addApplicationButton()->size());
    EXPECT_TRUE(scroll->viewport()->rect().contains(button));
}

TEST_F(DesktopTest, InputMonitoringThatCannotBeTurnedOnSaysWhyInsteadOfOfferingADeadButton) {
    platform.setInputMonitoringGranted(false);
    qputenv("XDG_SESSION_TYPE", "wayland");
    launch();
    qunsetenv("XDG_SESSION_TYPE");
    app->showSettings();
    settle();
    auto* settings = app->settingsWindow()->findChild<RecorderSettingsView*>();
    ASSERT_NE(settings, nullptr);
    PermissionRow* row = settings->inputMonitoringRow();
    EXPECT_FALSE(row->enableButton()->isVisibleTo(settings));
    EXPECT_TRUE(row->limitLabel()->isVisibleTo(settings));
    EXPECT_EQ(row->limitLabel()->text(), inputMonitoringLimit(QStringLiteral("wayland")));
    EXPECT_TRUE(row->limitLabel()->text().startsWith(QStringLiteral("Wayland")));
    EXPECT_NE(inputMonitoringLimit(QStringLiteral("x11")), inputMonitoringLimit(QStringLiteral("wayland")));

    // Where the keys can be watched, the row simply shows it is on.
    platform.setInputMonitoringGranted(true);
    app->controller().refreshPermissions();
    settle();
    EXPECT_TRUE(row->grantedLabel()->isVisibleTo(settings));
    EXPECT_FALSE(row->limitLabel()->isVisibleTo(settings));
    EXPECT_FALSE(row->enableButton()->isVisibleTo(settings));
}

TEST_F(DesktopTest, SettingsAreDisabledInDemoMode) {
    launch({"--demo"});
    app->showSettings();
    auto* settings = app->settingsWindow()->findChild<RecorderSettingsView*>();
    ASSERT_NE(settings, nullptr);
    EXPECT_FALSE(settings->launchAtLoginSwitch()->isEnabled());
    EXPECT_FALSE(settings->openFolderButton()->isEnabled());
    EXPECT_FALSE(settings->addApplicationButton()->isEnabled());
    EXPECT_FALSE(settings->checkClipboardButton()->isEnabled());
}

}  // namespace
}  // namespace brantle
