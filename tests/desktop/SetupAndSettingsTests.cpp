/*
 * Drives the setup view, the settings window and the application picker through their own widgets,
 * then checks what the widgets show and what the controller or the fake desktop holds. Starting
 * state goes into `desktop`, `platform` or the data folder, launch() brings the program up on it,
 * and settle() lets a change reach the views before they are read. Time moves when a test advances
 * `loop`. Stored settings are checked as the raw strings in desktop.data.
 */
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

#include "DesktopTestSupport.h"
#include "Kelvora/Services/InstalledApplications.h"
#include "Kelvora/Views/PermissionRow.h"
#include "Kelvora/Views/RecorderSettingsView.h"
#include "Kelvora/Views/RecordsView.h"
#include "Kelvora/Views/RecordsWindow.h"
#include "Kelvora/Views/SelectExcludedApp.h"
#include "Kelvora/Views/SetupView.h"
#include "Platform/Store/RecordStore.h"

namespace brantle {
namespace {

using testing::DesktopTest;

// The picker `button` opened: the application named `name` chosen and added.
void pickApplication(QPushButton* button, const QString& name) {
    // The picker is looked up as a child of the button's window, so this works for a button in any
    // window that owns its picker.
    button->click();
    auto* picker = button->window()->findChild<ApplicationPicker*>();
    ASSERT_NE(picker, nullptr);
    // An exact match keeps a short name such as "A" from also finding longer names that contain
    // it.
    const QList<QListWidgetItem*> found = picker->list()->findItems(name, Qt::MatchExactly);
    ASSERT_EQ(found.size(), 1) << name.toStdString();
    picker->list()->setCurrentItem(found.front());
    ASSERT_TRUE(picker->addButton()->isEnabled());
    picker->addButton()->click();
    QCoreApplication::processEvents();
    // processEvents() can leave deferred deletions pending when no event loop is running, so they
    // are delivered here. A closed picker that lingered could be found by findChild() on the next
    // call.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// Names shown in the picker's list, in order, and whether each can be chosen.
std::vector<std::string> shownApplications(const ApplicationPicker& picker) {
    std::vector<std::string> shown;
    for (int row = 0; row < picker.list()->count(); ++row) {
        const QListWidgetItem* item = picker.list()->item(row);
        // Searching hides rows and does not remove them, so hidden ones have to be skipped by
        // hand.
        if (item->isHidden()) continue;
        // A row that cannot be chosen is still listed, with " [x]" after its text, so one string
        // comparison covers order, text and state.
        shown.push_back(item->text().toStdString() + ((item->flags() & Qt::ItemIsEnabled) ? "" : " [x]"));
    }
    return shown;
}

TEST(SetupRules, StartRecordingNeedsAccessibilityAndNoError) {
    EXPECT_TRUE(canStartRecording(true, false));
    // Both conditions are needed: access without an error. Either one failing alone is enough to
    // block the start.
    EXPECT_FALSE(canStartRecording(false, false));
    EXPECT_FALSE(canStartRecording(true, true));
    // With no exclusions the summary is a suggestion; with some it is their names joined by "、".
    EXPECT_EQ(exclusionSummary({}), QStringLiteral("建议排除常用来输入敏感信息的应用。"));
    EXPECT_EQ(exclusionSummary({{"A", "a"}, {"B", "b"}}), QStringLiteral("A、B"));
}

TEST_F(DesktopTest, SetupShowsUntilFinishedAndStartFollowsAccessibility) {
    // Without the stored flags setup counts as unfinished, and the setup view comes up in place of
    // the records.
    desktop.bools.clear();
    platform.setAccessibilityTrusted(false);
    launch();
    SetupView& setup = *view().setupView();
    ASSERT_EQ(view().currentWidget(), &setup);
    EXPECT_FALSE(setup.startButton()->isEnabled());
    EXPECT_FALSE(setup.accessibilityRow()->isGranted());
    EXPECT_EQ(setup.accessibilityRow()->enableButton()->accessibleName(), QStringLiteral("开启辅助功能"));
    setup.accessibilityRow()->enableButton()->click();
    // The click asks the desktop for access and grants nothing itself; the row changes later, once
    // the platform reports the permission.
    EXPECT_EQ(desktop.accessibilityRequests, 1);

    platform.setAccessibilityTrusted(true);
    // Nothing announces the new permission to the view, so the clock has to pass the next poll
    // before the row can change.
    loop.advanceBy(2.0);  // the permission poll
    settle();
    EXPECT_TRUE(setup.accessibilityRow()->isGranted());
    EXPECT_TRUE(setup.startButton()->isEnabled());

    // Two exclusions added through the picker show by name.
    desktop.installed = {{"org.b", "B", {}, {}}, {"org.a", "A", {}, {}}};
    // B is added before A, yet the summary expects "A、B": the names are shown sorted, not in the
    // order of adding.
    pickApplication(setup.addExclusionButton(), QStringLiteral("B"));
    pickApplication(setup.addExclusionButton(), QStringLiteral("A"));
    settle();
    EXPECT_EQ(setup.exclusionText()->text(), QStringLiteral("A、B"));

    // This way out of setup completes it but leaves recording paused, unlike the start button,
    // after which the program records.
    setup.lookFirstButton()->click();
    settle();
    EXPECT_TRUE(app->controller().hasCompletedSetup());
    EXPECT_TRUE(app->controller().isPaused());
    EXPECT_NE(view().currentWidget(), &setup) << "the records replace the setup view";
}

TEST_F(DesktopTest, ApplicationPickerListsInstalledApplicationsByNameAndFindsThemBySearch) {
    desktop.installed = {
        {"org.mozilla.firefox", "Firefox", {"Network"}, {"Internet", "WWW", "浏览器"}},
        {"org.keepassxc.KeePassXC", "KeePassXC", {"Utility"}, {"password", "密码"}},
        {"org.gnome.TextEditor", "文本编辑器", {"Utility"}, {"text", "editor"}},
        {"org.gnome.Evolution", "Evolution", {"Office"}, {"email"}},
        {"org.brantle.Brantle", "Brantle", {"Utility"}, {}},
    };
    // One application is excluded before launch, so the picker has to show it as already taken.
    desktop.data["excludedApps"] = R"([{"bundleID":"org.gnome.Evolution","name":"Evolution"}])";
    launch();
    app->showSettings();
    settle();
    auto* settings = app->settingsWindow()->findChild<RecorderSettingsView*>();
    ASSERT_NE(settings, nullptr);
    settings->addApplicationButton()->click();
    auto* picker = app->settingsWindow()->findChild<ApplicationPicker*>();
    ASSERT_NE(picker, nullptr);
    EXPECT_TRUE(picker->isVisible());
    EXPECT_EQ(picker->windowTitle(), QStringLiteral("选择不记录的应用"));

    struct Case {
        const char* query;
        std::vector<std::string> shown;
    };
    // Matching ignores case and covers names, keywords and ids. 浏览器 finds Firefox by keyword,
    // while "gnome" is in no name or keyword here and finds two applications by ids such as
    // org.gnome.TextEditor.
    const Case cases[] = {
        // Sorted by name as Chinese sorts (Han first); the program itself is not offered; an
        // excluded one cannot be chosen.
        {"", {"文本编辑器", "Evolution（已不记录） [x]", "Firefox", "KeePassXC"}},
        {"fire", {"Firefox"}},
        {"FIREFOX", {"Firefox"}},
        {"浏览器", {"Firefox"}},
        {"password", {"KeePassXC"}},
        {"keepassxc", {"KeePassXC"}},
        {"文本", {"文本编辑器"}},
        {"gnome", {"文本编辑器", "Evolution（已不记录） [x]"}},
        {"nothing like it", {}},
    };
    // The same picker serves every query, so each one must also bring back rows hidden by the one
    // before.
    for (const Case& c : cases) {
        picker->searchField()->setText(QString::fromUtf8(c.query));
        EXPECT_EQ(shownApplications(*picker), c.shown) << c.query;
    }

    // An excluded application is never the choice; the first choosable match is highlighted.
    picker->searchField()->setText(QStringLiteral("gnome"));
    ASSERT_TRUE(picker->chosen().has_value());
    EXPECT_EQ(picker->chosen()->bundleID, "org.gnome.TextEditor");
    picker->searchField()->setText(QStringLiteral("evolution"));
    // The one match is already excluded, so there is no choice and the add button must be off.
    EXPECT_FALSE(picker->chosen().has_value());
    EXPECT_FALSE(picker->addButton()->isEnabled());

    // Enter in the search field adds nothing; choosing and adding excludes by id and name.
    picker->searchField()->setText(QStringLiteral("密码"));
    // Return commonly presses a dialog's default button, which would add the highlighted match
    // while the user is still typing. The count stays at 1, the exclusion set up before launch.
    QTest::keyClick(picker->searchField(), Qt::Key_Return);
    settle();
    EXPECT_EQ(app->controller().excludedApps().size(), 1u);
    // No row is clicked first: the search for 密码 has already highlighted KeePassXC.
    picker->addButton()->click();
    settle();
    // AppIdentity takes the name first and the id second, the reverse of the entries in
    // desktop.installed.
    const std::vector<AppIdentity> expected{{"Evolution", "org.gnome.Evolution"}, {"KeePassXC", "org.keepassxc.KeePassXC"}};
    EXPECT_EQ(app->controller().excludedApps(), expected);
}

TEST(ApplicationFolders, FlatpakAndSnapExportsAreReadOnceAfterTheSessionsOwnFolders) {
    // The system Flatpak folder is listed with a trailing slash, as a session may give it. It must
    // be recognised as the same folder, or its applications would be read twice.
    const QStringList standard{QStringLiteral("/home/ada/.local/share/applications"), QStringLiteral("/usr/share/applications"),
                               QStringLiteral("/var/lib/flatpak/exports/share/applications/")};
    // The session's folders keep their order and lose the trailing slash; the missing Flatpak
    // folder under the home and the Snap folder follow them.
    EXPECT_EQ(applicationFolders(standard, QStringLiteral("/home/ada")),
              (QStringList{QStringLiteral("/home/ada/.local/share/applications"), QStringLiteral("/usr/share/applications"),
                           QStringLiteral("/var/lib/flatpak/exports/share/applications"),
                           QStringLiteral("/home/ada/.local/share/flatpak/exports/share/applications"),
                           QStringLiteral("/var/lib/snapd/desktop/applications")}));
}

TEST_F(DesktopTest, SetupErrorDisablesStartAndRetryReloads) {
    desktop.bools.clear();
    // A plain file where the data folder belongs makes opening the store fail, whatever rights the
    // test runs with.
    testing::writeFile(dataDirectory, "not a folder");
    launch();
    SetupView& setup = *view().setupView();
    ASSERT_TRUE(app->controller().lastError().has_value());
    // isVisibleTo() asks whether the label would show if the setup view did, so the answer does
    // not depend on the window being on screen.
    EXPECT_TRUE(setup.errorText()->isVisibleTo(&setup));
    EXPECT_FALSE(setup.startButton()->isEnabled());
    // The cause has to go before the retry, which then can create the folder and clear the error.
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
    // The granted label and the enable button take turns: a granted row shows the first and hides
    // the second.
    EXPECT_TRUE(settings->accessibilityRow()->grantedLabel()->isVisibleTo(settings));
    EXPECT_FALSE(settings->accessibilityRow()->enableButton()->isVisibleTo(settings));
    EXPECT_FALSE(settings->inputMonitoringRow()->isGranted());
    EXPECT_EQ(settings->clipboardDescription()->text().toStdString(), app->controller().clipboardAccessDescription());

    // Start at login: the switch shows what the desktop did; a failure springs back.
    settings->launchAtLoginSwitch()->click();
    EXPECT_TRUE(settings->launchAtLoginSwitch()->isChecked());
    EXPECT_EQ(desktop.loginStatus, LoginItemStatus::enabled);
    // Switched off again first, so that the next click is an attempt to switch on and the refusal
    // has something to spring back from.
    settings->launchAtLoginSwitch()->click();
    desktop.loginItemFailure = "refused";
    settings->launchAtLoginSwitch()->click();
    EXPECT_FALSE(settings->launchAtLoginSwitch()->isChecked());

    // Removing the last exclusion shows the empty line.
    std::vector<QPushButton*> restore = settings->restoreButtons();
    ASSERT_EQ(restore.size(), 1u);
    // The name includes the application, since a screen reader could not otherwise tell several
    // restore buttons apart.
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
    // The menu is fetched once and used after the state changes too, so its first action must be
    // relabelled in place.
    QMenu* menu = settings->pauseButton()->menu();
    ASSERT_NE(menu, nullptr);
    QStringList texts;
    for (QAction* action : menu->actions()) texts << action->text();
    EXPECT_EQ(texts, (QStringList{QStringLiteral("暂停记录"), QStringLiteral("暂停 15 分钟"), QStringLiteral("暂停 1 小时"),
                                  QStringLiteral("暂停到明天")}));
    // Index 3 is 暂停到明天, the last of the four texts checked above.
    menu->actions().at(3)->trigger();
    settle();
    EXPECT_EQ(settings->recordingStatus()->text(), QStringLiteral("已暂停 · 明天 00:00 恢复"));
    EXPECT_EQ(settings->pauseButton()->text(), QStringLiteral("继续记录…"));
    EXPECT_EQ(menu->actions().at(0)->text(), QStringLiteral("继续记录"));
    // The clock starts at noon local time, so the coming midnight is 12 × 3600 = 43200 s away. The
    // label shows it as local time, while the stored value is in UTC.
    EXPECT_EQ(desktop.data["recordingPausedUntil"], iso8601UTC(testing::kDesktopStart + 12 * 3600));
    menu->actions().at(0)->trigger();
    settle();
    EXPECT_FALSE(app->controller().isPaused());
    EXPECT_EQ(settings->pauseButton()->text(), QStringLiteral("暂停记录…"));
}

TEST_F(DesktopTest, SettingsKeepRecordsForSomeDaysAfterSayingWhatGoes) {
    {
        // The block closes this store before launch() opens the same folder.
        auto store = RecordStore::open(dataDirectory);
        ASSERT_TRUE(store);
        // Two records share 2024-03-01 and one falls on 2024-04-20. With 30 days kept the March
        // day goes, which gives the "1 天" and "2 条记录" of the question below.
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

    // setCurrentIndex() does not emit activated(), which Qt keeps for choices made by the user, so
    // the signal is sent by hand.
    auto choose = [&](int index) {
        box->setCurrentIndex(index);
        Q_EMIT box->activated(index);
        settle();
    };
    // The dialog does not block: choose() returns with it open, and this finds it, checks its
    // wording and clicks the button with the given text.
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
    // count() looks without touching the map; operator[] would insert an empty entry for a missing
    // key.
    EXPECT_EQ(desktop.data.count("retentionDays"), 0u);

    choose(1);
    answer(QStringLiteral("删除"));
    // 3 records less the 2 from March leave 1, and the file of the emptied day goes with them.
    EXPECT_EQ(app->controller().records().size(), 1u);
    EXPECT_FALSE(std::filesystem::exists(dataDirectory / "Daily" / "2024-03-01.md"));
    EXPECT_EQ(box->currentText(), QStringLiteral("30 天"));
    EXPECT_EQ(desktop.data["retentionDays"], "30");

    // A longer limit deletes nothing, so it needs no question.
    choose(2);
    // Going from 30 to 90 days puts no record past the limit, so the setting is stored at once.
    EXPECT_EQ(settings->retentionDialog(), nullptr);
    EXPECT_EQ(desktop.data["retentionDays"], "90");
}

TEST_F(DesktopTest, SettingsScrollInsteadOfGrowingWithTheExcludedApplications) {
    std::string apps = "[";
    for (int index = 0; index < 30; ++index) {
        // Builds a JSON array of 30 applications. The comma comes before each entry but the first,
        // so index 0 gives {"bundleID":"org.example.App0","name":"应用 0"} and index 1 starts with
        // ",{".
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
    // The minimum and the actual height are both limited: a small minimum alone would not stop the
    // window from opening too tall.
    EXPECT_LE(window.height(), 680);
    auto* scroll = window.findChild<QScrollArea*>(QStringLiteral("settingsScroll"));
    ASSERT_NE(scroll, nullptr);
    // A maximum above 0 means the content is taller than the viewport, so the list really scrolls.
    EXPECT_GT(scroll->verticalScrollBar()->maximum(), 0);
    // The last button can be scrolled into view.
    scroll->ensureWidgetVisible(settings->addApplicationButton());
    // Mapped into the viewport's coordinates, the button's rectangle can be compared with the
    // visible area; contains() demands the whole button, not just an edge.
    const QRect button(settings->addApplicationButton()->mapTo(scroll->viewport(), QPoint(0, 0)),
                       settings->addApplicationButton()->size());
    EXPECT_TRUE(scroll->viewport()->rect().contains(button));
}

TEST_F(DesktopTest, InputMonitoringThatCannotBeTurnedOnSaysWhyInsteadOfOfferingADeadButton) {
    platform.setInputMonitoringGranted(false);
    qputenv("XDG_SESSION_TYPE", "wayland");
    launch();
    // Unset straight after launch so that the session type does not leak into later tests of this
    // process. The settings open after this and must still give the Wayland reason.
    qunsetenv("XDG_SESSION_TYPE");
    app->showSettings();
    settle();
    auto* settings = app->settingsWindow()->findChild<RecorderSettingsView*>();
    ASSERT_NE(settings, nullptr);
    PermissionRow* row = settings->inputMonitoringRow();
    EXPECT_FALSE(row->enableButton()->isVisibleTo(settings));
    EXPECT_TRUE(row->limitLabel()->isVisibleTo(settings));
    // The row has three faces: granted label, enable button, or the reason why it cannot be
    // enabled. Here the reason replaces the button.
    EXPECT_EQ(row->limitLabel()->text(), inputMonitoringLimit(QStringLiteral("wayland")));
    EXPECT_TRUE(row->limitLabel()->text().startsWith(QStringLiteral("Wayland")));
    EXPECT_NE(inputMonitoringLimit(QStringLiteral("x11")), inputMonitoringLimit(QStringLiteral("wayland")));

    // Where the keys can be watched, the row simply shows it is on.
    platform.setInputMonitoringGranted(true);
    // Asks for the permissions at once, so the clock need not be moved to the next poll.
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
    // In demo mode these controls stay in the window but cannot be used, so they are checked for
    // being disabled, not for being hidden.
    EXPECT_FALSE(settings->launchAtLoginSwitch()->isEnabled());
    EXPECT_FALSE(settings->openFolderButton()->isEnabled());
    EXPECT_FALSE(settings->addApplicationButton()->isEnabled());
    EXPECT_FALSE(settings->checkClipboardButton()->isEnabled());
}

}  // namespace
}  // namespace brantle
