#include "ControllerTestSupport.h"

namespace brantle {
namespace {

using testing::ControllerTest;

TEST_F(ControllerTest, FreshInstallationStartsPausedAndWaitsForSetup) {
    desktop.bools.clear();
    RecorderController& c = make();
    EXPECT_EQ(c.status(), "准备记录");
    EXPECT_FALSE(c.hasCompletedSetup());
    EXPECT_TRUE(c.isPaused());
    c.start();
    EXPECT_EQ(statuses, std::vector<std::string>{"正在打开记录"});
    settle();
    EXPECT_EQ(c.status(), "已暂停");
    EXPECT_FALSE(c.isRecording());
    EXPECT_TRUE(std::filesystem::is_directory(dataDirectory / "Daily"));
}

TEST_F(ControllerTest, PausedStaysPausedUntilConsentWasGiven) {
    struct Case {
        std::map<std::string, bool> settings;
        bool paused;
    };
    const std::vector<Case> cases = {
        {{{"recordingPaused", false}}, true},
        {{{"recordingConsentConfirmed", true}, {"recordingPaused", false}}, false},
        {{{"recordingConsentConfirmed", true}, {"recordingPaused", true}}, true},
    };
    for (const Case& c : cases) {
        desktop.bools = c.settings;
        EXPECT_EQ(make().isPaused(), c.paused);
    }
}

TEST_F(ControllerTest, NormalStartRecordsAndSavesTypedText) {
    RecorderController& c = started();
    EXPECT_TRUE(c.isRecording());
    EXPECT_EQ(statuses.front(), "正在打开记录");
    EXPECT_EQ(statuses.at(1), "等待输入");
    type(u"hello");
    loop.advanceBy(1.0);
    ASSERT_EQ(recordsOnDisk("2024-05-01").size(), 1u);
    EXPECT_EQ(recordsOnDisk("2024-05-01")[0].text(), "hello");
    ASSERT_EQ(c.records().size(), 1u);
    EXPECT_EQ(c.currentApp(), (AppIdentity{"Text Editor", "org.gnome.TextEditor"}));
}

TEST_F(ControllerTest, DemoModeShowsSamplesAndTouchesNothing) {
    desktop.data["excludedApps"] = R"([{"bundleID":"x","name":"X"}])";
    RecorderController& c = make({"--demo", "--validation-target"});
    EXPECT_EQ(c.status(), "演示数据");
    EXPECT_EQ(c.records().size(), 67u);
    EXPECT_TRUE(c.isPaused());
    EXPECT_FALSE(c.lastError());
    EXPECT_TRUE(c.excludedApps().empty());
    c.start();
    loop.advanceBy(10.0);
    EXPECT_FALSE(c.isRecording());
    EXPECT_FALSE(std::filesystem::exists(dataDirectory));
    c.togglePause();
    c.finishSetup(true);
    c.removeExclusion("x");
    EXPECT_EQ(desktop.data["excludedApps"], R"([{"bundleID":"x","name":"X"}])");
    EXPECT_EQ(desktop.bools.count("recordingPaused"), 0u);

    // Deleting in demo mode removes from the list at once.
    c.deleteRecords({c.records()[0].id, c.records()[1].id});
    EXPECT_EQ(c.records().size(), 65u);
}

TEST_F(ControllerTest, InvalidValidationStartsNothingAndCannotBeDismissed) {
    RecorderController& c = make({"--validation-target", "org.gnome.TextEditor"});
    EXPECT_EQ(c.status(), "无法开始验收");
    EXPECT_EQ(c.lastError(), "验收需要指定目标应用和独立的记录目录。");
    c.start();
    loop.advanceBy(5.0);
    c.clearError();
    c.retrySave();
    settle();
    EXPECT_EQ(c.lastError(), "验收需要指定目标应用和独立的记录目录。");
    EXPECT_FALSE(c.isRecording());
    EXPECT_FALSE(std::filesystem::exists(dataDirectory));
    EXPECT_TRUE(desktop.openedFolders.empty());
    c.openDataFolder();
    EXPECT_TRUE(desktop.openedFolders.empty());
}

TEST_F(ControllerTest, ValidationRunRecordsTheTargetIntoItsOwnFolderAndLeavesSettingsAlone) {
    desktop.bools.clear();
    desktop.data["excludedApps"] = R"([{"bundleID":"org.gnome.TextEditor","name":"Text Editor"}])";
    const std::filesystem::path validationFolder = folder.path() / "validation";
    RecorderController& c =
        started({"--validation-target", "org.gnome.TextEditor", "--data-directory", validationFolder.string()});
    EXPECT_TRUE(c.hasCompletedSetup());
    EXPECT_FALSE(c.isPaused());
    EXPECT_TRUE(c.excludedApps().empty());
    EXPECT_TRUE(c.isRecording());
    type(u"checked");
    loop.advanceBy(1.0);
    EXPECT_TRUE(std::filesystem::exists(validationFolder / "Daily" / "2024-05-01.md"));
    EXPECT_FALSE(std::filesystem::exists(dataDirectory));

    c.togglePause();
    c.setLaunchAtLogin(true);
    c.excludeCurrentApp();
    EXPECT_TRUE(c.isPaused());
    EXPECT_TRUE(desktop.bools.empty());
    EXPECT_EQ(desktop.loginStatus, LoginItemStatus::notRegistered);
    EXPECT_EQ(desktop.data["excludedApps"], R"([{"bundleID":"org.gnome.TextEditor","name":"Text Editor"}])");
}

TEST_F(ControllerTest, UndecodableExclusionsAreIgnored) {
    for (const char* stored : {"not json", R"([{"name":"X"}])", R"({"name":"X","bundleID":"x"})"}) {
        desktop.data["excludedApps"] = stored;
        EXPECT_TRUE(make().excludedApps().empty()) << stored;
        EXPECT_FALSE(controller->lastError());
    }
}

TEST_F(ControllerTest, StartingTwiceLoadsAndPollsOnce) {
    RecorderController& c = make();
    c.start();
    const size_t timers = loop.pendingTimerCount();
    c.start();
    EXPECT_EQ(loop.pendingTimerCount(), timers);
    settle();
    EXPECT_TRUE(c.isRecording());
}

TEST_F(ControllerTest, UnopenableStoreShowsTheErrorUntilARetryLoadsIt) {
    testing::writeFile(dataDirectory, "a file where the data folder should be");
    RecorderController& c = started();
    EXPECT_EQ(c.status(), "无法打开记录");
    ASSERT_TRUE(c.lastError());
    EXPECT_EQ(c.lastError()->rfind("无法打开记录：", 0), 0u);
    EXPECT_FALSE(c.isRecording());

    // Once the folder can be made, a retry loads, and recording starts.
    std::filesystem::remove(dataDirectory);
    c.retrySave();
    settle();
    EXPECT_FALSE(c.lastError());
    EXPECT_TRUE(c.isRecording());
    EXPECT_EQ(statuses.at(statuses.size() - 2), "等待输入");
    EXPECT_EQ(c.status(), "正在记录") << "capture found the focused field at once";
}

TEST_F(ControllerTest, PermissionChangesReachTheRecordingRuleWithinThePoll) {
    RecorderController& c = started();
    type(u"typed before");
    platform.setAccessibilityTrusted(false);
    loop.advanceBy(2.0);
    EXPECT_FALSE(c.accessibilityGranted());
    EXPECT_FALSE(c.isRecording());
    EXPECT_EQ(c.status(), "需要辅助功能权限");
    // What was buffered is saved when recording stops.
    EXPECT_EQ(recordsOnDisk("2024-05-01").size(), 1u);

    c.togglePause();  // refused without accessibility
    EXPECT_FALSE(c.isPaused());
    platform.setAccessibilityTrusted(true);
    loop.advanceBy(2.0);
    EXPECT_TRUE(c.isRecording());
}

TEST_F(ControllerTest, InputMonitoringDeniedStillRecords) {
    platform.setInputMonitoringGranted(false);
    RecorderController& c = started();
    EXPECT_FALSE(c.inputMonitoringGranted());
    EXPECT_TRUE(c.isRecording());
    EXPECT_TRUE(c.clipboardAccessGranted());
    EXPECT_EQ(c.clipboardAccessDescription(), "可用于核对粘贴内容");
}

TEST_F(ControllerTest, PauseAndSetupWriteTheirSettings) {
    desktop.bools.clear();
    RecorderController& c = started();
    c.togglePause();  // refused before setup
    EXPECT_TRUE(desktop.bools.empty());

    c.finishSetup(false);
    EXPECT_TRUE(c.isPaused());
    EXPECT_EQ(c.status(), "已暂停");
    EXPECT_EQ(desktop.bools, (std::map<std::string, bool>{{"setupCompleted", true}, {"recordingPaused", true}}));

    c.togglePause();
    EXPECT_TRUE(c.isRecording());
    EXPECT_EQ(desktop.bools["recordingPaused"], false);
    EXPECT_EQ(desktop.bools["recordingConsentConfirmed"], true);
    c.togglePause();
    EXPECT_EQ(desktop.bools["recordingPaused"], true);
    EXPECT_EQ(c.status(), "已暂停");
}

TEST_F(ControllerTest, FinishingSetupStartsRecordingOnlyWithAccessibility) {
    desktop.bools.clear();
    platform.setAccessibilityTrusted(false);
    RecorderController& c = started();
    c.finishSetup(true);
    EXPECT_TRUE(c.isPaused());
    EXPECT_EQ(c.status(), "已暂停");
    EXPECT_EQ(desktop.bools.count("recordingConsentConfirmed"), 0u);

    platform.setAccessibilityTrusted(true);
    c.finishSetup(true);
    EXPECT_FALSE(c.isPaused());
    EXPECT_TRUE(c.isRecording());
    EXPECT_EQ(statuses.at(statuses.size() - 2), "等待输入");
    EXPECT_TRUE(desktop.bools["recordingConsentConfirmed"]);
}

TEST_F(ControllerTest, LaunchAtLoginFollowsTheDesktop) {
    RecorderController& c = started();
    c.setLaunchAtLogin(true);
    EXPECT_TRUE(c.launchAtLogin());

    desktop.loginItemFailure = "no autostart folder";
    c.setLaunchAtLogin(false);
    EXPECT_TRUE(c.launchAtLogin());
    EXPECT_EQ(c.lastError(), "未能更新登录启动设置：no autostart folder");
    c.clearError();
    EXPECT_FALSE(c.lastError());

    desktop.loginItemFailure.reset();
    desktop.loginStatus = LoginItemStatus::notRegistered;
    desktop.statusAfterRegistering = LoginItemStatus::requiresApproval;
    c.setLaunchAtLogin(true);
    EXPECT_FALSE(c.launchAtLogin());
    EXPECT_EQ(desktop.loginItemsSettingsOpened, 1);
}

}  // namespace
}  // namespace brantle
